// What the service self-checks create: courses and lessons of the studio, a course's own
// enrolments (its teachers only at first), and the switches that make the service wrong on
// purpose so that each check's failure line can be seen.
#include <map>
#include <mutex>

#include "routes_classes.hpp"

namespace local_service {

CheckSwitches& check_switches() {
  static CheckSwitches switches;
  return switches;
}

namespace {

struct Snapshots {
  std::mutex mutex;
  std::map<std::string, Json> items;  // snapshot id -> the published item list
};

Snapshots& snapshots() {
  static Snapshots kept;
  return kept;
}

}  // namespace

void remember_snapshot(const std::string& snapshot, const Json& items) {
  Snapshots& kept = snapshots();
  std::lock_guard lock(kept.mutex);
  if (kept.items.size() >= 10'000) kept.items.clear();
  kept.items[snapshot] = items;
}

std::optional<std::pair<Json, std::string>> snapshot_item(const std::string& snapshot,
                                                          const std::string& item) {
  Snapshots& kept = snapshots();
  std::lock_guard lock(kept.mutex);
  const auto found = kept.items.find(snapshot);
  if (found == kept.items.end() || !found->second.is_array()) return std::nullopt;
  for (const Json& entry : found->second) {
    if (!entry.is_object() || entry.value("id", Json()) != item) continue;
    Json shown = entry;
    shown.erase("teacherNote");
    const Json source = entry.value("source", Json::object());
    return std::pair{shown, source.value("assetVersionId", std::string())};
  }
  return std::nullopt;
}

bool course_closed_to(State& state, const std::string& course, const Identity& who) {
  if (who.role == "teacher" || check_switches().open_library.load()) return false;
  std::lock_guard lock(state.mutex);
  const auto found = state.classes.enrollments.find(course);
  if (found == state.classes.enrollments.end()) return false;
  for (const Json& member : found->second) {
    const Json& enrollment = member["enrollment"];
    if (enrollment["userId"] == who.user_id && enrollment["status"] == "active") return false;
  }
  return true;
}

namespace {

bool text_of(const Json& body, const char* key) {
  return body.contains(key) && body[key].is_string();
}

}  // namespace

void add_check_routes(Routes& routes, State& state, bool test_controls) {
  const std::string studio = R"(/v1/tenants/([^/]+)/)";
  routes.post(studio + "courses", [&state](const httplib::Request& req, httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (who->role != "teacher") return send_message(res, 403, "没有此操作权限");
    if (!body->is_object() || !text_of(*body, "title") || !(*body)["teacherIds"].is_array())
      return send_message(res, 422, "课程信息无效");
    std::lock_guard lock(state.mutex);
    if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    const Json& sample = first_item(state.fixtures.at("tenant-courses.page-course.json"), "/items");
    const Json course = filled(sample, {{"/id", new_uuid()},
                                        {"/title", (*body)["title"]},
                                        {"/teacherIds", (*body)["teacherIds"]},
                                        {"/version", "1"}});
    state.courses.push_back(course);
    // Made now, so that the course starts without the studio's sample student.
    auto& members = course_enrollments(state, course["id"]);
    std::erase_if(members, [](const Json& member) {
      return member["enrollment"]["role"] != "teacher";
    });
    send_json(res, 201, course);
  });
  routes.post(studio + "lessons", [&state](const httplib::Request& req, httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (who->role != "teacher") return send_message(res, 403, "没有此操作权限");
    if (!body->is_object() || !text_of(*body, "courseId") || !text_of(*body, "title") ||
        !text_of(*body, "startsAt") || !text_of(*body, "endsAt") || !text_of(*body, "timeZone"))
      return send_message(res, 422, "课次信息无效");
    std::lock_guard lock(state.mutex);
    if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    const Json& sample = first_item(state.fixtures.at("tenant-lessons.page-lesson.json"), "/items");
    Json lesson = filled(sample, {{"/id", new_uuid()},
                                  {"/courseId", (*body)["courseId"]},
                                  {"/title", (*body)["title"]},
                                  {"/version", "1"}});
    for (const char* key : {"startsAt", "endsAt", "timeZone"})
      if (lesson.contains(key)) lesson[key] = (*body)[key];
    state.lessons.push_back(lesson);
    send_json(res, 201, lesson);
  });
  if (!test_controls) return;
  // {"staleSaveAccepted", "openLibrary", "formerControllerWrites", "resendNewRevision"}:
  // members not given are false.
  routes.control("POST", "/_control/checks", [](const httplib::Request& req,
                                                httplib::Response& res) {
    auto spec = json_body(req, res);
    if (!spec) return;
    if (!spec->is_object()) return send_message(res, 400, "check switches must be an object");
    try {
      check_switches().stale_save_accepted = spec->value("staleSaveAccepted", false);
      check_switches().open_library = spec->value("openLibrary", false);
      check_switches().former_controller_writes = spec->value("formerControllerWrites", false);
      check_switches().resend_new_revision = spec->value("resendNewRevision", false);
    } catch (const std::exception& e) {
      return send_message(res, 400, e.what());
    }
    res.status = 204;
  });
}

}  // namespace local_service
