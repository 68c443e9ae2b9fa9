// A course's enrolments: paged like their fixture; a change names the version it saw (409 when
// it is stale) and a repeat of its Idempotency-Key gets the first answer.
#include "routes_classes.hpp"

namespace local_service {
namespace {

// Lists and changes the members of a course, kept in state.classes.enrollments as Json items
// shaped like the fixture's. Both routes get the list from course_enrollments, which fills it on
// first use and returns a reference into shared state, so they hold state.mutex while using it. A
// change passes the body checks, the tenant check and the lookup of a kept reply before it reaches
// the member's version.
constexpr const char* kMemberPage = "course-enrollments.page-course-member.json";

// Tests contains first because operator[] on a const Json must not be given a missing key.
bool text_member(const Json& body, const char* key) {
  return body.contains(key) && body[key].is_string();
}

}  // namespace

// The first call for a course id creates its list with one teacher and one student, both at
// version "1"; later calls return the list with its changes. The caller must hold state.mutex.
std::vector<Json>& course_enrollments(State& state, const std::string& course) {
  auto [found, made] = state.classes.enrollments.try_emplace(course);
  if (!made) return found->second;
  const Json& page = state.fixtures.at(kMemberPage);
  const Json& sample = first_item(page, "/items");
  for (const char* role : {"teacher", "student"}) {
    const Identity& who = state.identities[role];
    found->second.push_back(filled(sample, {{"/enrollment/userId", who.user_id},
                                            {"/enrollment/role", role},
                                            {"/enrollment/status", "active"},
                                            {"/enrollment/version", "1"},
                                            {"/displayName", who.display_name},
                                            {"/accountAvailable", true}}));
  }
  return found->second;
}

void add_enrollment_routes(Routes& routes, State& state) {
  const std::string path = R"(/v1/tenants/([^/]+)/courses/([^/]+)/enrollments)";
  routes.get(path, [&state](const httplib::Request& req, httplib::Response& res) {
    if (!require_login(state, req, res)) return;
    std::lock_guard lock(state.mutex);
    if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    const auto& members = course_enrollments(state, req.matches[2]);
    send_page(req, res, state.fixtures.at(kMemberPage), members, state.page_size);
  });
  routes.put(path, [&state](const httplib::Request& req, httplib::Response& res) {
    if (!require_login(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !text_member(*body, "userId") || !text_member(*body, "role") ||
        !text_member(*body, "status") || !text_member(*body, "expectedVersion"))
      return send_message(res, 422, "成员信息无效");
    const std::string status = (*body)["status"];
    if ((*body)["role"] != "student" || (status != "active" && status != "removed"))
      return send_message(res, 422, "成员信息无效");
    std::lock_guard lock(state.mutex);
    if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    const std::string key = req.get_header_value("Idempotency-Key");
    const std::string reply_key = "enrollment:" + key;
    if (!key.empty()) {
      // Looked up before the version check: a repeat still carries the version its first run made
      // stale, and would get 409 otherwise. Only successful answers are kept, so a request that
      // got 409 or 404 can be retried with the same key.
      if (const Json* kept = state.classes.reply(reply_key)) return send_json(res, 200, *kept);
    }
    for (Json& member : course_enrollments(state, req.matches[2])) {
      Json& enrollment = member["enrollment"];
      if (enrollment["userId"] != (*body)["userId"]) continue;
      if (enrollment["version"] != (*body)["expectedVersion"])
        return send_message(res, 409, "数据已改变，请刷新后重试");
      // Removal only marks the member. The item stays listed and its version goes on counting, so
      // bringing the user back takes "active" with the current version, not "0".
      enrollment["status"] = status;
      // Versions are decimal strings, so the number is parsed, raised and written back: "9"
      // becomes "10".
      enrollment["version"] =
          std::to_string(std::stoull(enrollment["version"].get<std::string>()) + 1);
      if (!key.empty()) state.classes.keep_reply(reply_key, enrollment);
      return send_json(res, 200, enrollment);
    }
    // Reached only when no member has this userId; an existing member sent with "0" has already
    // been answered 409, since versions start at "1".
    if ((*body)["expectedVersion"] == "0") {
      // A first enrolment: the user joins the course at version "1".
      auto& members = course_enrollments(state, req.matches[2]);
      Json member =
          members.empty() ? first_item(state.fixtures.at(kMemberPage), "/items") : members.front();
      Json& enrollment = member["enrollment"];
      enrollment["userId"] = (*body)["userId"];
      enrollment["role"] = "student";
      enrollment["status"] = status;
      enrollment["version"] = "1";
      // The list gets a copy, so enrollment still refers to the local member and stays valid for
      // the reply even if the vector reallocates.
      members.push_back(member);
      if (!key.empty()) state.classes.keep_reply(reply_key, enrollment);
      return send_json(res, 200, enrollment);
    }
    send_message(res, 404, "成员不存在");
  });
}

}  // namespace local_service
