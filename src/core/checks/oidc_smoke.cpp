/*
 * Signs a teacher and a student in through a test browser, each with a separate login folder, and
 * then takes them into a shared lesson. Each sign-in is followed by a request made with an expired
 * session, so renewal is exercised before any studio work. The teacher then creates the studio,
 * and its id leads through course, invitation, acceptance and lesson to the live room check. Each
 * step uses ids from earlier answers, and the first error ends the run before the result line is
 * printed.
 */
#include "core/checks/oidc_smoke.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/base/rfc3339.hpp"
#include "core/base/utf8.hpp"
#include "core/checks/course_invitation.hpp"
#include "core/checks/live_room.hpp"
#include "core/control/account.hpp"
#include "core/control/account_data.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/browser_runner.hpp"
#include "core/control/auth/private_folder.hpp"
#include "core/control/service_address.hpp"

namespace checks {
using namespace control;
using namespace control::auth;

std::expected<void, std::string> sign_in_with_test_browser(const ControlClient& client,
                                                           const std::string& role) {
  BrowserRunner runner;
  runner.script = browser_test_script();
  runner.cancel = new_cancel_flag();
  // Both are taken out before the runner is handed over, because the login needs the cancel flag
  // and the result is awaited after the login returns.
  auto results = runner.results;
  auto cancel = runner.cancel;
  if (auto signed_in = browser_login(client, cancel, start_browser_runner(runner, role));
      !signed_in)
    return signed_in;
  // Two failures are possible: no result within five seconds, or a result that carries the
  // browser's own error. A finished login alone is therefore not enough to pass.
  auto result = results.receive(std::chrono::seconds(5));
  if (!result) return std::unexpected("浏览器回调没有完成");
  if (!*result) return std::unexpected(result->error());
  // Setting the expiry to the client's own current time makes the session count as expired, so the
  // account request below has to renew it first. Only its success matters; the account itself is
  // dropped.
  const std::int64_t now = client.clock().unix_ms();
  if (auto r = client.modify_session([now](auto& session) {
        if (session) session->expires_at_ms = now;
      });
      !r)
    return r;
  if (auto account = client.request<Account>("GET", "v1/account"); !account)
    return std::unexpected(account.error());
  return {};
}

std::expected<void, std::string> run_studio_steps(const checks::LiveParts& live,
                                                  const ControlClient& teacher,
                                                  const ControlClient& student,
                                                  const std::string& studio_id) {
  using Failure = std::unexpected<std::string>;
  auto data = load_account_data(teacher, studio_id);
  if (!data) return Failure(data.error());
  auto studio = tenant_path(studio_id, "");
  if (!studio) return Failure(studio.error());
  Json course_body = Json::object();
  course_body["title"] = "OIDC 教师与学生";
  course_body["teacherIds"] = Json::array({data->account.user.id});
  auto course = teacher.request<Json>("POST", *studio + "courses", course_body);
  if (!course) return Failure(course.error());
  // Kept as JSON, so a missing id becomes null instead of throwing. The is_string test in the
  // course search below then matches nothing, and the run fails there.
  const Json course_id = base::json::member_or_null(*course, "id");
  Json invite = Json::object();
  invite["role"] = "student";
  invite["courseId"] = course_id;
  invite["email"] = checks::test_student_email();
  auto invitation = teacher.request<Json>("POST", *studio + "invitations", invite);
  if (!invitation) return Failure(invitation.error());
  if (auto accepted =
          student.request<Json>("POST", *studio + "invitations/accept",
                                Json{{"id", base::json::member_or_null(*invitation, "id")}});
      !accepted)
    return Failure(accepted.error());
  // Loaded only after the acceptance, for the same studio: the new course must now appear in the
  // student's own list.
  auto student_data = load_account_data(student, studio_id);
  if (!student_data) return Failure(student_data.error());
  bool sees_course = false;
  for (const auto& listed : student_data->courses)
    sees_course |= course_id.is_string() && listed.id == course_id.get<std::string>();
  if (!sees_course) return Failure("真实身份邀请失败");
  // Times are in milliseconds: the lesson starts 2 hours from now and lasts 45 minutes. A clock at
  // 1,000,000 gives a start of 8,200,000 and an end of 10,900,000.
  const std::int64_t starts = teacher.clock().unix_ms() + 7'200'000;
  Json lesson_body = Json::object();
  lesson_body["courseId"] = course_id;
  lesson_body["title"] = "真实身份课堂";
  lesson_body["startsAt"] = base::rfc3339::format_utc(starts);
  lesson_body["endsAt"] = base::rfc3339::format_utc(starts + 2'700'000);
  lesson_body["timeZone"] = "Pacific/Auckland";
  auto lesson = teacher.request<Json>("POST", *studio + "lessons", lesson_body);
  if (!lesson) return Failure(lesson.error());
  const Json lesson_id = base::json::member_or_null(*lesson, "id");
  // Tested before get, which throws on a value that is not a string.
  if (!lesson_id.is_string()) return Failure(std::string(kBadAnswerText));
  return checks::run_live_room_check(live, teacher, student, studio_id,
                                     lesson_id.get<std::string>());
}

std::expected<void, std::string> run_oidc_provider_smoke(const checks::LiveParts& live) {
  const char* address = std::getenv("WEXA_CLASSROOM_URL");
  if (!address || !base::utf8::is_valid(address)) return std::unexpected("缺少测试服务地址");
  // Each client keeps its saved login in a private folder of this check, never the user's own.
  auto folder = PrivateFolder::create();
  if (!folder) return std::unexpected("Cannot create isolated login store");
  ClientOptions teacher_options, student_options;
  // Separate subfolders keep one role's saved login from replacing the other's. The folder is
  // declared before the clients, so it is destroyed after them.
  teacher_options.login_folder = folder->path() / "owner";
  student_options.login_folder = folder->path() / "student";
  auto teacher = ControlClient::create(address, teacher_options);
  if (!teacher) return std::unexpected(teacher.error());
  auto student = ControlClient::create(address, student_options);
  if (!student) return std::unexpected(student.error());
  // Needs a created client for its parsed address, yet must come before the first sign-in, so that
  // test logins go to a loopback host only. The credentials variable is only tested for presence
  // here.
  if (!is_loopback_host(teacher->base_address()) || !std::getenv("WEXA_OIDC_TEST_CREDENTIALS"))
    return std::unexpected("真实身份测试仅允许显式配置的本机服务");

  for (const auto& [client, role] :
       {std::pair{&*teacher, "owner"}, std::pair{&*student, "student"}}) {
    if (auto r = sign_in_with_test_browser(*client, role); !r) return r;
  }

  auto studio = teacher->request<Json>("POST", "v1/account/bootstrap",
                                       Json{{"name", "真实身份课堂"}, {"homeRegion", "nz"}});
  if (!studio) return std::unexpected(studio.error());
  // An answer that is not an object gives end() too, so one comparison covers both a wrong shape
  // and a missing id.
  auto id = studio->is_object() ? studio->find("id") : studio->end();
  if (id == studio->end() || !id->is_string()) return std::unexpected("缺少机构");
  if (auto r = run_studio_steps(live, *teacher, *student, id->get<std::string>()); !r) return r;

  std::fputs(
      "OIDC_PROVIDER_SMOKE_OK real_keycloak=true pkce=true refresh=true "
      "api_jwt_verification=true invitation=true room_websocket=true keychain_tested=false\n",
      stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace checks
