/*
 * Takes a course through its whole life on the service at WEXA_CLASSROOM_URL, using one client
 * signed in as the teacher and another as the student. Steps run in a fixed order because later
 * requests use the ids and versions that earlier answers returned. What the teacher changes is
 * checked by reloading the student's account data. The first step that goes wrong ends the run
 * with its error text.
 */
#include "core/checks/course_invitation.hpp"

#include <chrono>
#include <thread>

#include "core/base/rfc3339.hpp"
#include "core/checks/latest_time.hpp"
#include "core/checks/live_room.hpp"
#include "core/checks/refusal.hpp"
#include "core/checks/settings.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/service_address.hpp"

namespace checks {
using namespace control;
namespace {

using base::json::member_or_null;
using Failure = std::unexpected<std::string>;

constexpr std::int64_t kHourMs = 3'600'000;

// A member that is not a string reads as empty text, so callers need no type check of their own.
std::string text_of(const Json& value, const char* key) {
  const auto& member = member_or_null(value, key);
  return member.is_string() ? member.get<std::string>() : std::string();
}

std::string utc(std::int64_t unix_ms) {
  return base::rfc3339::format_utc(unix_ms);
}

bool lists_course(const AccountData& data, const std::string& id) {
  for (const auto& course : data.courses)
    if (course.id == id) return true;
  return false;
}

// Builds the body of a lesson update. The times and zone are copied from the given lesson
// unchanged, so only the title and status can differ, and version tells the service which state
// the update is based on.
Json schedule(const Json& lesson, std::string title, std::string status, const Json& version) {
  Json body = Json::object();
  body["title"] = std::move(title);
  body["startsAt"] = member_or_null(lesson, "startsAt");
  body["endsAt"] = member_or_null(lesson, "endsAt");
  body["timeZone"] = member_or_null(lesson, "timeZone");
  body["status"] = std::move(status);
  body["expectedVersion"] = version;
  return body;
}

}  // namespace

std::string test_student_email() {
  // A setting that is present but empty counts as unset.
  auto set = setting("WEXA_TEST_STUDENT_EMAIL");
  return set && !set->empty() ? *set : "student@peluclass.test";
}

std::expected<void, std::string> run_course_invitation_check(const LiveParts& live) {
  const auto address = setting("WEXA_CLASSROOM_URL");
  if (!address) return Failure("测试需要 WEXA_CLASSROOM_URL");
  auto teacher = ControlClient::create(*address, observed_options());
  if (!teacher) return Failure(teacher.error());
  auto student = ControlClient::create(*address, observed_options());
  if (!student) return Failure(student.error());
  if (auto in = dev_login(*teacher, "teacher"); !in) return Failure(in.error());
  if (auto in = dev_login(*student, "student"); !in) return Failure(in.error());

  auto teacher_data = load_account_data(*teacher, std::nullopt);
  if (!teacher_data) return Failure(teacher_data.error());
  if (!teacher_data->studio) return Failure("没有测试机构");
  const std::string tenant = *teacher_data->studio;
  auto studio = tenant_path(tenant, "");
  if (!studio) return Failure(studio.error());
  // Refers into studio, which therefore has to stay alive for the rest of the function. Paths are
  // made by appending to this prefix directly.
  const std::string& p = *studio;

  std::int64_t base_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  // Lessons left by earlier runs would overlap with new ones, so the latest end among the
  // teacher's lessons becomes the base when there is one. With a latest end of 10:00, the first
  // lesson runs from 12:00 to 12:45 and the second from 14:45 to 15:45.
  if (auto latest =
          latest_time(teacher_data->lessons,
                      [](const Lesson& lesson) -> const std::string& { return lesson.ends_at; }))
    base_ms = latest->unix_ms();
  const std::int64_t first_start = base_ms + 2 * kHourMs;
  const std::int64_t first_end = first_start + 2'700'000;

  Json course_body = Json::object();
  course_body["title"] = "Vorn · 中文课程 🪴";
  course_body["teacherIds"] = Json::array({teacher_data->account.user.id});
  auto course = teacher->request<Json>("POST", p + "courses", course_body);
  if (!course) return Failure(course.error());
  const std::string course_id = text_of(*course, "id");

  // Taken before the invitation exists, so the course appearing later can be put down to the
  // student's acceptance.
  auto before = load_account_data(*student, std::nullopt);
  if (!before) return Failure(before.error());
  if (lists_course(*before, course_id)) return Failure("未授权学生看到了课程");

  Json invite = Json::object();
  invite["email"] = test_student_email();
  invite["role"] = "student";
  invite["courseId"] = course_id;
  auto invitation = teacher->request<Json>("POST", p + "invitations", invite);
  if (!invitation) return Failure(invitation.error());
  // Kept as JSON because it is sent back as received when accepting. The comparison below tests
  // for a string first, since get would throw on another type.
  const Json invitation_id = member_or_null(*invitation, "id");

  auto invited = load_account_data(*student, std::nullopt);
  if (!invited) return Failure(invited.error());
  bool waiting = false;
  for (const auto& pending : invited->account.invitations)
    waiting |= invitation_id.is_string() && pending.id == invitation_id.get<std::string>();
  // Both halves matter: the invitation must have reached the student, and it must not grant the
  // course before it is accepted.
  if (!waiting || lists_course(*invited, course_id))
    return Failure("邀请未出现在对方账号，或未经同意已获得课程");

  if (auto accepted =
          student->request<Json>("POST", p + "invitations/accept", Json{{"id", invitation_id}});
      !accepted)
    return Failure(accepted.error());
  auto joined = load_account_data(*student, std::nullopt);
  if (!joined) return Failure(joined.error());
  if (!lists_course(*joined, course_id)) return Failure("学生没有看到新加入的课程");

  Json first_body = Json::object();
  first_body["courseId"] = course_id;
  first_body["title"] = "真实排课";
  first_body["startsAt"] = utc(first_start);
  first_body["endsAt"] = utc(first_end);
  first_body["timeZone"] = "Pacific/Auckland";
  auto first = teacher->request<Json>("POST", p + "lessons", first_body);
  if (!first) return Failure(first.error());
  const std::string first_id = text_of(*first, "id");
  const std::string lesson_path = p + "lessons/" + path_segment(first_id);
  // This one body is sent three times: by the student, who must be refused, by the teacher, who
  // must succeed, and by the teacher again, when its version is out of date.
  const Json update = schedule(*first, "调整主题", "scheduled", member_or_null(*first, "version"));

  // Comes before a request that should be refused, so that the check after it judges this request
  // and not an earlier one.
  forget_status();
  auto by_student = student->request<Json>("PUT", lesson_path, update);
  if (auto refused = expect_http_refusal(by_student, "学生可以改期"); !refused)
    return Failure(refused.error());
  // Success with the very same body shows that the student was refused for who they are, not for
  // what was sent.
  auto updated = teacher->request<Json>("PUT", lesson_path, update);
  if (!updated) return Failure(updated.error());
  // Without a new version the next step could not tell a stale update from a current one. Versions
  // that are not strings both read as empty and fail here too.
  if (text_of(*updated, "version") == text_of(*first, "version")) return Failure("版本没有变化");
  forget_status();
  auto stale = teacher->request<Json>("PUT", lesson_path, update);
  if (auto refused = expect_http_refusal(stale, "覆盖了过期版本"); !refused)
    return Failure(refused.error());
  // Built on the updated lesson, as the version in first no longer holds after the change above.
  if (auto cancelled =
          teacher->request<Json>("PUT", lesson_path,
                                 schedule(*updated, text_of(*updated, "title"), "cancelled",
                                          member_or_null(*updated, "version")));
      !cancelled)
    return Failure(cancelled.error());

  // The live part needs a lesson of its own, because the first is now cancelled.
  Json second_body = Json::object();
  second_body["courseId"] = course_id;
  second_body["title"] = "课堂控制联调";
  second_body["startsAt"] = utc(first_end + 2 * kHourMs);
  second_body["endsAt"] = utc(first_end + 3 * kHourMs);
  second_body["timeZone"] = "Pacific/Auckland";
  auto second = teacher->request<Json>("POST", p + "lessons", second_body);
  if (!second) return Failure(second.error());
  const std::string second_id = text_of(*second, "id");

  // The room check receives copies of both clients, so the originals remain usable for the steps
  // below.
  if (auto live_room = run_live_room_check(live, *teacher, *student, tenant, second_id); !live_room)
    return live_room;

  bool closed = false;
  // The session's end may reach the service's records a little after the room reports it. Up to
  // 100 tries with pauses of 100 ms allow about ten seconds, plus the time of the requests; a null
  // session means the class is closed.
  for (int attempt = 0; attempt < 100 && !closed; ++attempt) {
    auto active =
        teacher->request<Json>("GET", p + "lessons/" + path_segment(second_id) + "/active-session");
    if (!active) return Failure(active.error());
    closed = member_or_null(*active, "session").is_null();
    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!closed) return Failure("课堂结束尚未写入检查点");

  Json archive = Json::object();
  archive["title"] = member_or_null(*course, "title");
  archive["teacherIds"] = member_or_null(*course, "teacherIds");
  archive["status"] = "archived";
  // The version from the creation answer still serves, since no request in between updates the
  // course itself.
  archive["expectedVersion"] = member_or_null(*course, "version");
  if (auto archived =
          teacher->request<Json>("PUT", p + "courses/" + path_segment(course_id), archive);
      !archived)
    return Failure(archived.error());

  // The cancellation was made by the teacher, so it is looked for in freshly loaded student data.
  // The success line is printed only once it is found there.
  auto last = load_account_data(*student, std::nullopt);
  if (!last) return Failure(last.error());
  for (const auto& lesson : last->lessons) {
    if (lesson.id == first_id && lesson.status == "cancelled") {
      print_line(kControlSmokeOk);
      return {};
    }
  }
  return Failure("课次更新未反映到学生端");
}

}  // namespace checks
