// Classes that start at once: free boards, quick classes with their join codes (looked up and
// joined as a guest without a login, or joined signed in), and the access probe of a class.
#include <ctime>

#include "routes_classes.hpp"

namespace local_service {
namespace {

constexpr const char* kFreeBoard = "tenant-free-board.lesson.json";
constexpr const char* kQuickClass = "tenant-quick-class.quick-class.json";
constexpr const char* kAbout = "quick-class-about.about.json";
constexpr const char* kEntry = "quick-class-join.entry.json";
constexpr const char* kGuest = "quick-class-guest.guest-entry.json";

std::string utc_text(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

bool known_tenant(State& state, const httplib::Request& req, httplib::Response& res) {
  if (req.matches[1] == state.tenant_id) return true;
  send_message(res, 404, "机构不存在");
  return false;
}

// A keyed write's first answer again for a repeat of its key; `make` otherwise.
void keyed_answer(State& state, const httplib::Request& req, httplib::Response& res,
                  const std::string& route, const std::function<Json()>& make) {
  const std::string key = req.get_header_value("Idempotency-Key");
  if (key.empty()) return send_message(res, 400, "缺少 Idempotency-Key");
  const std::string reply_key = route + ":" + key;
  if (const Json* kept = state.classes.reply(reply_key)) return send_json(res, 200, *kept);
  Json answer = make();
  state.classes.keep_reply(reply_key, answer);
  send_json(res, 200, answer);
}

// The course of a lesson the service knows, scheduled or quick; empty for none.
std::string course_of_lesson(State& state, const std::string& lesson_id) {
  for (const Json& lesson : state.lessons)
    if (lesson["id"] == lesson_id) return lesson["courseId"];
  for (const auto& [code, room] : state.classes.quick)
    if (room.lesson["id"] == lesson_id) return room.lesson["courseId"];
  return {};
}

// Whether the class of a join code has ended (the teacher's checkpoint said "ended" while it
// was open; it stays ended); none for a code the service does not know. Takes the locks.
std::optional<bool> quick_class_ended(State& state, const std::string& code) {
  std::string lesson;
  {
    std::lock_guard lock(state.mutex);
    const auto found = state.classes.quick.find(code);
    if (found == state.classes.quick.end()) return std::nullopt;
    if (found->second.ended) return true;
    lesson = found->second.lesson["id"].get<std::string>();
  }
  const auto session = active_class_session(lesson);
  if (!session || !class_ended(state, *session)) return false;
  std::lock_guard lock(state.mutex);
  if (const auto found = state.classes.quick.find(code); found != state.classes.quick.end())
    found->second.ended = true;
  return true;
}

}  // namespace

void add_quick_routes(Routes& routes, State& state) {
  // A teacher has one free board: what is on it stays until its class is ended, then the next
  // one starts blank.
  routes.post(R"(/v1/tenants/([^/]+)/free-board)", [&state](const httplib::Request& req,
                                                            httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    std::optional<Json> kept;
    {
      std::lock_guard lock(state.mutex);
      if (const auto found = state.classes.free_boards.find(who->user_id);
          found != state.classes.free_boards.end())
        kept = found->second;
    }
    if (kept) {
      const auto session = active_class_session((*kept)["id"].get<std::string>());
      if (session && class_ended(state, *session)) kept.reset();
    }
    std::lock_guard lock(state.mutex);
    if (!known_tenant(state, req, res)) return;
    keyed_answer(state, req, res, "free-board", [&] {
      Json lesson = kept ? *kept : filled(state.fixtures.at(kFreeBoard), {{"/id", new_uuid()}});
      state.classes.free_boards[who->user_id] = lesson;
      return lesson;
    });
  });
  routes.post(R"(/v1/tenants/([^/]+)/quick-class)", [&state](const httplib::Request& req,
                                                             httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    // A teacher has one quick class until it ends: starting again brings it back,
    // with its link and its student.
    std::vector<std::string> own;
    {
      std::lock_guard lock(state.mutex);
      for (const auto& [code, room] : state.classes.quick)
        if (room.teacher_id == who->user_id && !room.ended) own.push_back(code);
    }
    std::optional<std::string> open_code;
    for (const std::string& code : own)
      if (quick_class_ended(state, code) == false) open_code = code;
    std::lock_guard lock(state.mutex);
    if (!known_tenant(state, req, res)) return;
    keyed_answer(state, req, res, "quick-class", [&] {
      const Json& sample = state.fixtures.at(kQuickClass);
      if (const auto found =
              open_code ? state.classes.quick.find(*open_code) : state.classes.quick.end();
          found != state.classes.quick.end()) {
        return filled(sample, {{"/link", "peluclass://join/" + found->first},
                               {"/lesson", found->second.lesson},
                               {"/student", found->second.student}});
      }
      const std::string code = new_join_code();
      Json lesson = filled(sample.at("lesson"), {{"/id", new_uuid()}});
      state.classes.quick[code] = {lesson, who->user_id, who->display_name, false};
      return filled(
          sample,
          {{"/link", "peluclass://join/" + code}, {"/lesson", lesson}, {"/student", nullptr}});
    });
  });
  routes.get(R"(/v1/quick-classes/([^/]+))", [&state](const httplib::Request& req,
                                                      httplib::Response& res) {
    const auto ended = quick_class_ended(state, req.matches[1]);
    std::lock_guard lock(state.mutex);
    auto found = state.classes.quick.find(req.matches[1]);
    if (!ended || found == state.classes.quick.end()) return send_message(res, 404, "课堂不存在");
    send_json(res, 200,
              filled(state.fixtures.at(kAbout), {{"/teacherName", found->second.teacher_name},
                                                 {"/open", !*ended},
                                                 {"/taken", found->second.taken}}));
  });
  routes.post(R"(/v1/quick-classes/([^/]+)/guest)", [&state](const httplib::Request& req,
                                                             httplib::Response& res) {
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["name"].is_string() || !(*body)["deviceId"].is_string())
      return send_message(res, 422, "加入请求无效");
    if (quick_class_ended(state, req.matches[1]).value_or(false))
      return send_message(res, 410, "这节课已经结束");
    std::lock_guard lock(state.mutex);
    if (state.classes.refuse_guests) return send_message(res, 403, "老师暂时不让新同学进入");
    auto found = state.classes.quick.find(req.matches[1]);
    if (found == state.classes.quick.end()) return send_message(res, 404, "课堂不存在");
    found->second.taken = true;
    const Identity guest{new_uuid(), (*body)["name"].get<std::string>(), "student"};
    found->second.student = Json{{"displayName", guest.display_name}, {"temporary", true}};
    const std::string token = state.issue_token(guest);
    const std::int64_t expiry =
        static_cast<std::int64_t>(std::time(nullptr)) + state.classes.guest_lifetime_s;
    state.classes.guest_expiry[token] = expiry;
    send_json(res, 200,
              filled(state.fixtures.at(kGuest),
                     {{"/accessToken", token},
                      {"/expiresAt", state.classes.guest_expires_at.value_or(utc_text(expiry))},
                      {"/tenantId", state.tenant_id},
                      {"/role", "student"},
                      {"/lesson", found->second.lesson}}));
  });
  routes.post(R"(/v1/quick-classes/([^/]+)/join)", [&state](const httplib::Request& req,
                                                            httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    std::lock_guard lock(state.mutex);
    auto found = state.classes.quick.find(req.matches[1]);
    if (found == state.classes.quick.end()) return send_message(res, 404, "课堂不存在");
    const bool teacher = found->second.teacher_id == who->user_id;
    send_json(res, 200,
              filled(state.fixtures.at(kEntry), {{"/tenantId", state.tenant_id},
                                                 {"/role", teacher ? "teacher" : "student"},
                                                 {"/lesson", found->second.lesson}}));
  });
  // The realtime client's probe: refused with {"code": "FORBIDDEN"} once the caller's enrolment
  // in the lesson's course has been removed, or while the class's "forbidden" switch is on; a
  // 410 {"code": "CONNECTION_CLOSED"} when "connectionId" names a connection the test disconnect
  // closed.
  routes.get(R"(/v1/tenants/([^/]+)/sessions/([^/]+))", [&state](const httplib::Request& req,
                                                                 httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    wait_for_class_switch(state, req.matches[2]);
    // A lesson's class is probed by its session's id; a quick class's by its lesson's.
    const auto opening = class_session_lesson(req.matches[2]);
    const std::string lesson = opening ? opening->lesson : std::string(req.matches[2]);
    std::lock_guard lock(state.mutex);
    if (!known_tenant(state, req, res)) return;
    RealtimeClass& room = class_of(state, req.matches[2]);
    room.probes += 1;
    if (room.forbidden)
      return send_json(res, 403, Json{{"code", "FORBIDDEN"}, {"message", "你已无权访问该课程"}});
    const std::string course = course_of_lesson(state, lesson);
    if (!course.empty()) {
      for (const Json& member : course_enrollments(state, course)) {
        const Json& enrollment = member["enrollment"];
        if (enrollment["userId"] == who->user_id && enrollment["status"] == "removed")
          return send_json(res, 403, Json{{"code", "FORBIDDEN"}});
      }
    }
    const std::string connection = req.get_param_value("connectionId");
    if (room.closed_connections.contains(connection) &&
        room.connection_owner[connection] == who->user_id)
      return send_json(res, 410, Json{{"code", "CONNECTION_CLOSED"}, {"message", "连接已断开"}});
    send_json(res, 200, Json{{"id", req.matches[2]}, {"lessonId", req.matches[2]}});
  });
}

}  // namespace local_service
