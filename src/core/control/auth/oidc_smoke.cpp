/*
 * Signs a teacher and a student in through a scripted browser, forces each login to renew, then
 * creates a studio and passes its id to run_studio_steps. The roles run one after the other on
 * separate clients with separate login folders, so neither can pick up the other's saved login.
 * The first error is returned at once, ahead of the result line.
 */
#include "core/control/auth/oidc_smoke.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/base/utf8.hpp"
#include "core/control/account.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/browser_runner.hpp"
#include "core/control/auth/private_folder.hpp"
#include "core/control/service_address.hpp"

namespace control::auth {

std::expected<void, std::string> sign_in_with_test_browser(const ControlClient& client,
                                                           const std::string& role) {
  BrowserRunner runner;
  runner.script = browser_test_script();
  runner.cancel = new_cancel_flag();
  // The results handle is taken before the runner is handed over, since the browser's own outcome
  // is read after browser_login returns.
  auto results = runner.results;
  auto cancel = runner.cancel;
  if (auto signed_in = browser_login(client, cancel, start_browser_runner(runner, role));
      !signed_in)
    return signed_in;
  // A successful browser_login is not enough: the runner must also report within five seconds, and
  // a missing report is told apart from a reported error.
  auto result = results.receive(std::chrono::seconds(5));
  if (!result) return std::unexpected("浏览器回调没有完成");
  if (!*result) return std::unexpected(result->error());
  const std::int64_t now = client.clock().unix_ms();
  // Setting the expiry to the present makes the access token count as run out, so the account
  // request below has to renew it first.
  if (auto r = client.modify_session([now](auto& session) {
        if (session) session->expires_at_ms = now;
      });
      !r)
    return r;
  if (auto account = client.request<Account>("GET", "v1/account"); !account)
    return std::unexpected(account.error());
  return {};
}

std::expected<void, std::string> run_studio_steps(const ControlClient&, const ControlClient&,
                                                  const std::string&) {
  return std::unexpected(std::string(kStudioStepsMissing));
}

std::expected<void, std::string> run_oidc_provider_smoke() {
  const char* address = std::getenv("WEXA_CLASSROOM_URL");
  if (!address || !base::utf8::is_valid(address)) return std::unexpected("缺少测试服务地址");
  // Each client keeps its saved login in a private folder of this check, never the user's own.
  auto folder = PrivateFolder::create();
  if (!folder) return std::unexpected("Cannot create isolated login store");
  ClientOptions teacher_options, student_options;
  teacher_options.login_folder = folder->path() / "owner";
  student_options.login_folder = folder->path() / "student";
  // Declared after the folder, the clients are destroyed before it removes their saved logins.
  auto teacher = ControlClient::create(address, teacher_options);
  if (!teacher) return std::unexpected(teacher.error());
  auto student = ControlClient::create(address, student_options);
  if (!student) return std::unexpected(student.error());
  // Only the presence of the credentials variable is tested here, not its value; both conditions
  // must hold before a sign-in starts.
  if (!is_loopback_host(teacher->base_address()) || !std::getenv("WEXA_OIDC_TEST_CREDENTIALS"))
    return std::unexpected("真实身份测试仅允许显式配置的本机服务");

  for (const auto& [client, role] :
       {std::pair{&*teacher, "owner"}, std::pair{&*student, "student"}}) {
    if (auto r = sign_in_with_test_browser(*client, role); !r) return r;
  }

  auto studio = teacher->request<Json>("POST", "v1/account/bootstrap",
                                       Json{{"name", "真实身份课堂"}, {"homeRegion", "nz"}});
  if (!studio) return std::unexpected(studio.error());
  auto id = studio->is_object() ? studio->find("id") : studio->end();
  if (id == studio->end() || !id->is_string()) return std::unexpected("缺少机构");
  if (auto r = run_studio_steps(*teacher, *student, id->get<std::string>()); !r) return r;

  std::fputs(
      "OIDC_PROVIDER_SMOKE_OK real_keycloak=true pkce=true refresh=true "
      "api_jwt_verification=true invitation=true room_websocket=true keychain_tested=false\n",
      stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace control::auth
