// What the service self-checks create: courses and lessons of the studio, a course's own
// enrolments (its teachers only at first), and the switches that make the service wrong on
// purpose so that each check's failure line can be seen.
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "routes_classes.hpp"

namespace local_service {

// Holds the fault switches, published snapshots, created courses and pending invitations, and
// answers visibility questions for other routes. Each store is a function-local static with its
// own mutex, apart from the State and its lock; the switches are read without either. A created
// course is recorded both in state.courses and in the course book, which is how the visibility
// functions tell it from a seeded one. An invitation waits in the book until it is declined or
// accepted, and accepting one for a course adds an active enrolment. Where both locks are held,
// state.mutex is taken first.
CheckSwitches& check_switches() {
  static CheckSwitches switches;
  return switches;
}

namespace {

// The two maps share their keys: remember_snapshot writes and clears them together under the
// mutex. Readers look in items first to decide whether a snapshot exists.
struct Snapshots {
  std::mutex mutex;
  std::map<std::string, Json> items;   // snapshot id -> the published item list
  std::map<std::string, Json> stages;  // snapshot id -> the published stages
};

Snapshots& snapshots() {
  static Snapshots kept;
  return kept;
}

}  // namespace

// Stores copies, so later saves of the preparation do not reach a published snapshot. The publish
// route calls this with state.mutex held, so code under kept.mutex must not take the state lock.
void remember_snapshot(const std::string& snapshot, const Json& items, const Json& stages) {
  Snapshots& kept = snapshots();
  std::lock_guard lock(kept.mutex);
  // Bounds the memory by dropping everything at once: with 10'000 snapshots kept, the next call
  // empties both maps and leaves only the new one, after which older ids are no longer found.
  if (kept.items.size() >= 10'000) {
    kept.items.clear();
    kept.stages.clear();
  }
  kept.items[snapshot] = items;
  // Anything but an array is stored as an empty list, so readers always get an array of stages.
  kept.stages[snapshot] = stages.is_array() ? stages : Json::array();
}

// Gives nullopt for an unknown id, which the route turns into 404. A known snapshot without usable
// items still gives an object with an empty list.
std::optional<Json> snapshot_answer(const std::string& snapshot) {
  Snapshots& kept = snapshots();
  std::lock_guard lock(kept.mutex);
  const auto found = kept.items.find(snapshot);
  if (found == kept.items.end()) return std::nullopt;
  Json items = Json::array();
  for (const Json& entry : found->second) {
    if (!entry.is_object()) continue;
    const Json source = entry.value("source", Json::object());
    // Only items that point at an asset version are shown. Other kinds are left out silently, so
    // the answer may hold fewer items than were published.
    if (!source.is_object() || source.value("kind", std::string()) != "asset_version") continue;
    // Missing ids come out as null, a missing label as "" and a missing stage as "teach". Only
    // these five members are copied, so other fields of the item, such as its teacherNote, stay
    // behind.
    items.push_back(Json{{"id", entry.value("id", Json())},
                         {"assetVersionId", source.value("assetVersionId", Json())},
                         {"manifestId", source.value("manifestId", Json())},
                         {"label", entry.value("label", Json(""))},
                         {"stage", entry.value("stage", Json("teach"))}});
  }
  const auto stages = kept.stages.find(snapshot);
  return Json{{"items", std::move(items)},
              {"stages", stages != kept.stages.end() ? stages->second : Json::array()}};
}

// Finds one published item by id and returns it with its asset version id, which is empty when the
// source names none. The first match wins; an unknown snapshot and an unknown item both give
// nullopt.
std::optional<std::pair<Json, std::string>> snapshot_item(const std::string& snapshot,
                                                          const std::string& item) {
  Snapshots& kept = snapshots();
  std::lock_guard lock(kept.mutex);
  const auto found = kept.items.find(snapshot);
  if (found == kept.items.end() || !found->second.is_array()) return std::nullopt;
  for (const Json& entry : found->second) {
    if (!entry.is_object() || entry.value("id", Json()) != item) continue;
    Json shown = entry;
    // The note is removed from the returned copy only; the stored item keeps it.
    shown.erase("teacherNote");
    const Json source = entry.value("source", Json::object());
    return std::pair{shown, source.value("assetVersionId", std::string())};
  }
  return std::nullopt;
}

namespace {

// An empty course means the invitation is to the studio alone. The fields are filled by position
// when an invitation is made, so their order here matters.
struct Invitation {
  std::string id, course, email, role;
  std::string title;    // what the invited student is asked to join: the course's title
  std::string inviter;  // the inviting teacher's name
};

// Courses created here, and the invitations waiting for an address.
struct CourseBook {
  // May be taken while state.mutex is held, as visible and course creation do, but never the other
  // way round: taking the state lock under this one could deadlock.
  std::mutex mutex;
  std::set<std::string> created;
  std::vector<Invitation> invitations;
};

CourseBook& course_book() {
  static CourseBook book;
  return book;
}

// Locks the course book itself, so it must not be called with that mutex already held.
bool is_created(const std::string& course) {
  CourseBook& book = course_book();
  std::lock_guard lock(book.mutex);
  return book.created.contains(course);
}

// Call with the state locked.
bool member_of(State& state, const std::string& course, const Identity& who) {
  // Uses find so that asking about a course does not create an enrolment list for it.
  const auto found = state.classes.enrollments.find(course);
  if (found == state.classes.enrollments.end()) return false;
  for (const Json& member : found->second) {
    // The const operator[] cannot add a missing key, so each stored member must have an
    // "enrollment".
    const Json& enrollment = member["enrollment"];
    if (enrollment["userId"] == who.user_id && enrollment["status"] == "active") return true;
  }
  return false;
}

}  // namespace

std::string test_student_email() {
  // Read on each call; an unset variable and an empty one both give the default.
  const char* set = std::getenv("WEXA_TEST_STUDENT_EMAIL");
  return set != nullptr && *set != '\0' ? set : "student@peluclass.test";
}

namespace {

// The records of `list` whose course (under `course_key`) the identity may see.
// The development student's own records come first.
template <class List>
std::vector<Json> visible(State& state, const Identity& who, const List& list, const List& own,
                          const char* course_key) {
  // Stays held for the whole pass because member_of relies on it; is_created takes the course
  // book's lock inside it.
  std::lock_guard lock(state.mutex);
  std::vector<Json> shown;
  // Only the identity with the seeded student's user id gets these extra records, and they skip
  // the course test below.
  if (who.role == "student" && who.user_id == state.identities["student"].user_id)
    shown.assign(own.begin(), own.end());
  for (const Json& record : list) {
    const std::string course = record.value(course_key, std::string());
    // Only courses created here are restricted. A student without an enrolment still sees seeded
    // courses, but a created one appears only with an active enrolment. A record without the
    // course key reads as "", which is not a created course, and is shown.
    if (who.role == "teacher" || !is_created(course) || member_of(state, course, who))
      shown.push_back(record);
  }
  return shown;
}

}  // namespace

std::vector<Json> visible_courses(State& state, const Identity& who) {
  // A course is identified by its own "id", while a lesson below points to its course through
  // "courseId".
  return visible(state, who, state.courses, state.student_courses, "id");
}

std::vector<Json> visible_lessons(State& state, const Identity& who) {
  return visible(state, who, state.lessons, state.student_lessons, "courseId");
}

Json pending_invitations(State& state, const Identity& who) {
  Json list = Json::array();
  if (who.role != "student") return list;
  std::string tenant;
  {
    std::lock_guard lock(state.mutex);
    tenant = state.tenant_id;
  }
  CourseBook& book = course_book();
  std::lock_guard lock(book.mutex);
  for (const Invitation& invitation : book.invitations) {
    // Matches the configured test address, not one held by the identity, so whoever signs in as a
    // student sees the same invitations.
    if (invitation.email != test_student_email()) continue;
    list.push_back(Json{{"id", invitation.id},
                        {"tenantId", tenant},
                        {"title", invitation.title},
                        {"inviterName", invitation.inviter},
                        {"role", invitation.role},
                        {"expiresAt", "2099-01-01T00:00:00Z"}});
  }
  return list;
}

// True only for a checkpoint whose session status is "ended". An unknown session, one without a
// checkpoint object and one without a status all count as not ended.
bool class_ended(State& state, const std::string& session) {
  std::lock_guard lock(state.mutex);
  const auto found = state.realtime.find(session);
  if (found == state.realtime.end()) return false;
  const Json& checkpoint = found->second.checkpoint;
  if (!checkpoint.is_object()) return false;
  const Json status = checkpoint.value("session", Json::object()).value("status", Json());
  return status == "ended";
}

// Takes state.mutex itself, so call it without the lock. Teachers are never shut out, and the
// open_library switch lets everyone in.
bool course_closed_to(State& state, const std::string& course, const Identity& who) {
  if (who.role == "teacher" || check_switches().open_library.load()) return false;
  std::lock_guard lock(state.mutex);
  const auto found = state.classes.enrollments.find(course);
  // A course with no enrolment list is open, while one whose list lacks an active entry for this
  // user is closed. An existing but empty list therefore closes the course.
  if (found == state.classes.enrollments.end()) return false;
  for (const Json& member : found->second) {
    const Json& enrollment = member["enrollment"];
    if (enrollment["userId"] == who.user_id && enrollment["status"] == "active") return false;
  }
  return true;
}

namespace {

bool text_of(const Json& body, const char* key) {
  // contains has to come first: on a const object, operator[] with a missing key is undefined
  // behaviour. For a body that is not an object, contains is false.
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
    // Each of the studio routes that makes this test compares the tenant under the lock, since
    // tenant_id belongs to the shared state.
    if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    const Json& sample = first_item(state.fixtures.at("tenant-courses.page-course.json"), "/items");
    const Json course = filled(sample, {{"/id", new_uuid()},
                                        {"/title", (*body)["title"]},
                                        {"/teacherIds", (*body)["teacherIds"]},
                                        {"/version", "1"}});
    state.courses.push_back(course);
    {
      CourseBook& book = course_book();
      // Nested inside the state lock, so no request can see the course listed before it is marked
      // as created; until then visible would show it to every student.
      std::lock_guard book_lock(book.mutex);
      book.created.insert(course["id"].get<std::string>());
    }
    // Made now, so that the course starts without the studio's sample student.
    auto& members = course_enrollments(state, course["id"]);
    // Removes every enrolment whose role is not "teacher"; students join afterwards through an
    // accepted invitation.
    std::erase_if(members,
                  [](const Json& member) { return member["enrollment"]["role"] != "teacher"; });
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
    // The times are copied only where the sample lesson has the key, so a new lesson keeps the
    // fixture's shape.
    for (const char* key : {"startsAt", "endsAt", "timeZone"})
      if (lesson.contains(key)) lesson[key] = (*body)[key];
    state.lessons.push_back(lesson);
    send_json(res, 201, lesson);
  });
  routes.post(studio + "invitations", [&state](const httplib::Request& req,
                                               httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (who->role != "teacher") return send_message(res, 403, "没有此操作权限");
    // Without "courseId" the invitation is to the studio alone.
    if (!body->is_object() || !text_of(*body, "email") || !text_of(*body, "role") ||
        (body->contains("courseId") && !text_of(*body, "courseId")) || (*body)["role"] != "student")
      return send_message(res, 422, "邀请信息无效");
    // A missing courseId becomes "", the mark of a studio invitation used from here on.
    const std::string course = body->value("courseId", std::string());
    // Seeded courses answer 404 as well, since only those in the course book can be invited to.
    if (!course.empty() && !is_created(course)) return send_message(res, 404, "课程不存在");
    // The banner names the course and the teacher, as a real invitation does.
    std::string title = "课程";
    {
      std::lock_guard state_lock(state.mutex);
      // An empty or unmatched course leaves the default title in place. The block ends before the
      // book is locked, so the two locks are not held together.
      for (const Json& made : state.courses)
        if (made.value("id", std::string()) == course) title = made.value("title", title);
    }
    Invitation invitation{
        new_uuid(), course, (*body)["email"],
        "student",  title,  who->display_name.empty() ? "老师" : who->display_name};
    CourseBook& book = course_book();
    std::lock_guard lock(book.mutex);
    // The same all-at-once limit as for snapshots: at 10'000 pending invitations the old ones are
    // dropped, and answering one of them then gives 404.
    if (book.invitations.size() >= 10'000) book.invitations.clear();
    book.invitations.push_back(invitation);
    Json sent{{"id", invitation.id}};
    if (!invitation.course.empty()) sent["courseId"] = invitation.course;
    sent["email"] = invitation.email;
    sent["role"] = invitation.role;
    sent["status"] = "pending";
    send_json(res, 201, sent);
  });
  routes.post(studio + "invitations/decline",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto who = require_login(state, req, res);
                if (!who) return;
                auto body = json_body(req, res);
                if (!body) return;
                if (!body->is_object() || !text_of(*body, "id"))
                  return send_message(res, 422, "邀请信息无效");
                CourseBook& book = course_book();
                std::lock_guard lock(book.mutex);
                for (auto it = book.invitations.begin(); it != book.invitations.end(); ++it) {
                  if (it->id != (*body)["id"]) continue;
                  // Checked once the id has matched, so an invitation for someone else gives 403
                  // and stays pending, while an unknown id gives 404.
                  if (who->role != "student" || it->email != test_student_email())
                    return send_message(res, 403, "邀请不属于当前用户");
                  // Copied because erase destroys the invitation that the iterator points to.
                  // Returning right after also keeps the loop from using the dead iterator.
                  const std::string id = it->id;
                  book.invitations.erase(it);
                  return send_json(res, 200, Json{{"id", id}, {"status", "declined"}});
                }
                send_message(res, 404, "邀请不存在");
              });
  routes.post(
      studio + "invitations/accept", [&state](const httplib::Request& req, httplib::Response& res) {
        auto who = require_login(state, req, res);
        if (!who) return;
        auto body = json_body(req, res);
        if (!body) return;
        if (!body->is_object() || !text_of(*body, "id"))
          return send_message(res, 422, "邀请信息无效");
        // Carries the invitation out of the book's scope. The enrolment below needs state.mutex,
        // and taking that while holding the book would reverse the lock order used by course
        // creation.
        std::optional<Invitation> accepted;
        {
          CourseBook& book = course_book();
          std::lock_guard lock(book.mutex);
          for (auto it = book.invitations.begin(); it != book.invitations.end(); ++it) {
            if (it->id != (*body)["id"]) continue;
            if (who->role != "student" || it->email != test_student_email())
              return send_message(res, 403, "邀请不属于当前用户");
            accepted = *it;
            // Removing it under the same lock that found it means that of two simultaneous accepts
            // only one succeeds; the other gets 404.
            book.invitations.erase(it);
            break;
          }
        }
        if (!accepted) return send_message(res, 404, "邀请不存在");
        // A studio invitation has no course, so it is accepted without touching any enrolment
        // list.
        if (accepted->course.empty())
          return send_json(res, 200, Json{{"id", accepted->id}, {"status", "accepted"}});
        std::lock_guard lock(state.mutex);
        auto& members = course_enrollments(state, accepted->course);
        // Copies the first member so that the new one has the same shape, then overwrites the
        // fields that identify the student. An empty list starts from a bare "enrollment" object,
        // which the lookups above require.
        Json member = members.empty() ? Json{{"enrollment", Json::object()}} : members.front();
        member["enrollment"]["userId"] = who->user_id;
        member["enrollment"]["role"] = "student";
        member["enrollment"]["status"] = "active";
        member["enrollment"]["version"] = "1";
        member["displayName"] = who->display_name;
        members.push_back(member);
        send_json(res, 200, Json{{"id", accepted->id}, {"status", "accepted"}});
      });
  // A lesson or course update names the version it saw; a student may change neither.
  for (const char* kind : {"lessons", "courses"}) {
    // Captured by value, so each of the two registered handlers keeps its own answer after the
    // loop has moved on.
    const bool lesson = std::string_view(kind) == "lessons";
    routes.put(studio + kind + "/([^/]+)", [&state, lesson](const httplib::Request& req,
                                                            httplib::Response& res) {
      auto who = require_login(state, req, res);
      if (!who) return;
      auto body = json_body(req, res);
      if (!body) return;
      if (who->role != "teacher") return send_message(res, 403, "没有此操作权限");
      if (!body->is_object() || !text_of(*body, "expectedVersion") || !text_of(*body, "status"))
        return send_message(res, 422, lesson ? "课次信息无效" : "课程信息无效");
      std::lock_guard lock(state.mutex);
      if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
      // The conditional gives a reference to the stored list, so changes to record are changes to
      // the state.
      for (Json& record : lesson ? state.lessons : state.courses) {
        if (record.value("id", std::string()) != req.matches[2]) continue;
        // Versions are compared as stored JSON values, so a number 3 does not match the text "3".
        // The switch excuses stale lessons only; a stale course update always gets 409.
        if (record["version"] != (*body)["expectedVersion"] &&
            !(lesson && check_switches().stale_lesson_accepted.load()))
          return send_message(res, 409, "数据已改变，请刷新后重试");
        // Merges the body into the record: members not sent keep their values. expectedVersion
        // only guards the update and is not stored.
        for (const auto& [key, value] : body->items())
          if (key != "expectedVersion") record[key] = value;
        // Moves the version on, for example from "3" to "4", so that a second update naming "3" is
        // refused. With the switch on, a lesson is changed but keeps its version, while courses
        // still advance.
        if (!(lesson && check_switches().lesson_version_unchanged.load()))
          record["version"] = std::to_string(std::stoull(record["version"].get<std::string>()) + 1);
        return send_json(res, 200, record);
      }
      send_message(res, 404, lesson ? "课次不存在" : "课程不存在");
    });
  }
  // Without test controls the switches cannot be set over HTTP, because the route below is never
  // registered.
  if (!test_controls) return;
  // {"staleSaveAccepted", "openLibrary", "formerControllerWrites", "resendNewRevision",
  // "lessonVersionUnchanged", "staleLessonAccepted", "studentOpensClass",
  // "newLeaseAfterDisconnect"}: members not given are false.
  routes.control(
      "POST", "/_control/checks", [](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (!spec->is_object()) return send_message(res, 400, "check switches must be an object");
        try {
          // value throws when a member is present but not a boolean. The catch turns that into
          // 400, and switches assigned before the bad member keep their new values.
          check_switches().stale_save_accepted = spec->value("staleSaveAccepted", false);
          check_switches().open_library = spec->value("openLibrary", false);
          check_switches().former_controller_writes = spec->value("formerControllerWrites", false);
          check_switches().resend_new_revision = spec->value("resendNewRevision", false);
          check_switches().lesson_version_unchanged = spec->value("lessonVersionUnchanged", false);
          check_switches().stale_lesson_accepted = spec->value("staleLessonAccepted", false);
          check_switches().student_opens_class = spec->value("studentOpensClass", false);
          check_switches().new_lease_after_disconnect =
              spec->value("newLeaseAfterDisconnect", false);
        } catch (const std::exception& e) {
          return send_message(res, 400, e.what());
        }
        res.status = 204;
      });
}

}  // namespace local_service
