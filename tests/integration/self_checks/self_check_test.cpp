// "--email-auth-smoke" and "--oidc-provider-smoke" of the client program: result lines, failure
// lines and exit codes, and that no saved login is left anywhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../../core/control/temp_folder.hpp"
#include "../shell/run_program.hpp"
#include "local_service.hpp"

using testing_support::Json;
using testing_support::LocalService;

namespace {

// Runs the client with exactly this environment (plus PATH unless given). With `signal`, sends it
// once the client has named its diagnostics log, so while the run is under way.
Finished run_client(const std::vector<std::string>& arguments,
                    std::map<std::string, std::string> environment, int signal = 0) {
  if (!environment.contains("PATH")) environment["PATH"] = std::getenv("PATH");
  return run_program(PELUCLASS_PATH, arguments, environment,
                     [&signal](const Finished& so_far, pid_t pid) {
                       if (signal != 0 && so_far.err.starts_with("Media diagnostics: ") &&
                           so_far.err.find('\n') != std::string::npos) {
                         kill(pid, signal);
                         signal = 0;
                       }
                     });
}

// The last line of a text that ends with a line feed ("" otherwise). The diagnostics recorder
// names its log file on standard error first.
std::string last_line(const std::string& text) {
  if (!text.ends_with('\n')) return "";
  const auto start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     text.size() - 1 - (start == std::string::npos ? 0 : start + 1));
}

bool contains_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::size_t files_under(const std::filesystem::path& folder) {
  std::size_t count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); ++it)
    if (!it->is_directory()) ++count;
  return count;
}

const char* kEmailOk =
    "EMAIL_AUTH_SMOKE_OK registration=true code_login=true password_login=true refresh=true "
    "logout=true disk_restore=true revoked_cleanup=true no_keystore=true";

class SelfCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    for (const char* sub : {"data", "logs", "home", "tmp"})
      std::filesystem::create_directories(root.path() / sub);
  }
  // The environment of a run: the service, and every folder the client writes in our
  // temporary folder.
  std::map<std::string, std::string> environment() const {
    return {{"WEXA_CLASSROOM_URL", service.address()},
            {"LOCALAPPDATA", (root.path() / "data").string()},
            {"WEXA_LOG_DIR", (root.path() / "logs").string()},
            {"HOME", (root.path() / "home").string()},
            {"TMPDIR", (root.path() / "tmp").string()},
            {"WEXA_OIDC_TEST_CREDENTIALS", credentials("local-classroom-password")},
            {"WEXA_BROWSER_TEST_ERROR_FILE", (root.path() / "browser-error.txt").string()}};
  }
  // The test browser's last failure: the check itself prints only its sign-in text.
  std::string browser_error() const {
    std::ifstream in(root.path() / "browser-error.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string credentials(const std::string& password) {
    return Json{{"owner", {{"username", "teacher"}, {"password", password}}},
                {"student", {{"username", "student"}, {"password", password}}}}
        .dump();
  }
  // Nothing left behind in the temporary folder or the data folder (the saved logins).
  void expect_no_saved_login() {
    EXPECT_EQ(files_under(root.path() / "tmp"), 0u);
    EXPECT_EQ(files_under(root.path() / "data"), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "tmp"));
  }

  LocalService& service = LocalService::get();
  TempFolder root;
};

TEST_F(SelfCheckTest, EmailCheckPassesTwiceInARowAndLeavesNoSavedLogin) {
  service.set_sign_in({{"mode", "email"}});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto finished = run_client({"--email-auth-smoke"}, environment());
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_TRUE(contains_line(finished.out, kEmailOk)) << finished.out;
    EXPECT_EQ(finished.err.find("FAILED"), std::string::npos) << finished.err;
    expect_no_saved_login();
  }
  // The check went through restore, renewal and revocation at the service.
  EXPECT_FALSE(service.requests_to("/v1/auth/email/refresh").empty());
  EXPECT_EQ(service.requests_to("/v1/auth/email/logout").size(), 4u);
}

TEST_F(SelfCheckTest, EmailCheckComesFirstWhenBothAreAsked) {
  service.set_sign_in({{"mode", "email"}});
  auto finished = run_client({"--oidc-provider-smoke", "--email-auth-smoke"}, environment());
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  EXPECT_TRUE(contains_line(finished.out, kEmailOk));
  EXPECT_TRUE(service.requests_to("/oidc/token").empty());
}

TEST_F(SelfCheckTest, FailureLines) {
  struct Case {
    std::string name;
    std::string option;
    std::string mode;
    std::map<std::string, std::optional<std::string>> changes;  // nullopt: unset
    std::string line;
    std::string browser_error = "";  // how the test browser's report begins
  };
  const std::vector<Case> cases = {
      {"e-mail without address",
       "--email-auth-smoke",
       "email",
       {{"WEXA_CLASSROOM_URL", std::nullopt}},
       "EMAIL_AUTH_SMOKE_FAILED: 缺少测试地址"},
      {"e-mail on a remote service",
       "--email-auth-smoke",
       "email",
       {{"WEXA_CLASSROOM_URL", "https://classroom.example.com"}},
       "EMAIL_AUTH_SMOKE_FAILED: 邮箱测试仅允许隔离本机服务"},
      {"e-mail not enabled",
       "--email-auth-smoke",
       "oidc",
       {},
       "EMAIL_AUTH_SMOKE_FAILED: 未启用邮箱模式"},
      {"identity check without address",
       "--oidc-provider-smoke",
       "oidc",
       {{"WEXA_CLASSROOM_URL", std::nullopt}},
       "OIDC_PROVIDER_SMOKE_FAILED: 缺少测试服务地址"},
      {"identity check on a remote service",
       "--oidc-provider-smoke",
       "oidc",
       {{"WEXA_CLASSROOM_URL", "https://classroom.example.com"}},
       "OIDC_PROVIDER_SMOKE_FAILED: 真实身份测试仅允许显式配置的本机服务"},
      {"identity check without credentials",
       "--oidc-provider-smoke",
       "oidc",
       {{"WEXA_OIDC_TEST_CREDENTIALS", std::nullopt}},
       "OIDC_PROVIDER_SMOKE_FAILED: 真实身份测试仅允许显式配置的本机服务"},
      // Defined but empty counts as defined; the test browser then has no credentials, and its
      // failure cancels the waiting sign-in at once.
      {"empty credentials",
       "--oidc-provider-smoke",
       "oidc",
       {{"WEXA_OIDC_TEST_CREDENTIALS", ""}},
       "OIDC_PROVIDER_SMOKE_FAILED: 已取消登录",
       "browser-test: no credentials for role 'owner'"},
      {"wrong password",
       "--oidc-provider-smoke",
       "oidc",
       {{"WEXA_OIDC_TEST_CREDENTIALS", credentials("wrong")}},
       "OIDC_PROVIDER_SMOKE_FAILED: 已取消登录",
       "browser-test: HTTP 401 at http://127.0.0.1:"},
      {"no python3",
       "--oidc-provider-smoke",
       "oidc",
       {{"PATH", "/nonexistent"}},
       "OIDC_PROVIDER_SMOKE_FAILED: 已取消登录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    service.set_sign_in({{"mode", c.mode}});
    std::filesystem::remove(root.path() / "browser-error.txt");
    auto env = environment();
    for (const auto& [name, value] : c.changes) {
      if (value)
        env[name] = *value;
      else
        env.erase(name);
    }
    const auto started = std::chrono::steady_clock::now();
    auto finished = run_client({c.option}, env);
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_EQ(last_line(finished.err), c.line) << finished.err << browser_error();
    EXPECT_TRUE(browser_error().starts_with(c.browser_error)) << browser_error();
    EXPECT_EQ(finished.err.find("FAILED"), finished.err.rfind("FAILED"));
    EXPECT_EQ(finished.out.find("_OK"), std::string::npos);
    // A failing test browser ends the sign-in at once, not at its three-minute limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    expect_no_saved_login();
  }
}

// Both roles sign in through the provider's login form with PKCE, each login is renewed once,
// the teacher sets up a studio, a course and a lesson, the student accepts the invitation, and
// both meet in the live room.
TEST_F(SelfCheckTest, IdentityCheckSignsInBothRolesAndMeetsInTheLiveRoom) {
  service.set_sign_in({{"mode", "oidc"}});
  auto finished = run_client({"--oidc-provider-smoke"}, environment());
  EXPECT_EQ(finished.exit_code, 0) << finished.err << browser_error();
  EXPECT_EQ(
      finished.out,
      "ROOM_SMOKE_OK event_transport=true teacher_student=true chat=true hands=true "
      "leave_rejoin=true ended=true\n"
      "OIDC_PROVIDER_SMOKE_OK real_keycloak=true pkce=true refresh=true "
      "api_jwt_verification=true invitation=true room_websocket=true keychain_tested=false\n");
  std::vector<std::string> grants;
  for (const auto& r : service.requests_to("/oidc/token")) {
    const std::string body = r["body"];
    grants.push_back(body.substr(0, body.find('&')));
  }
  EXPECT_EQ(grants, (std::vector<std::string>{
                        "grant_type=authorization_code", "grant_type=refresh_token",
                        "grant_type=authorization_code", "grant_type=refresh_token"}));
  EXPECT_EQ(service.requests_to("/oidc/authorize").size(), 4u);  // form and answer, per role
  const auto bootstrap = service.requests_to("/v1/account/bootstrap");
  ASSERT_EQ(bootstrap.size(), 1u);
  EXPECT_EQ(bootstrap[0]["body"], R"({"name":"真实身份课堂","homeRegion":"nz"})");
  expect_no_saved_login();
}

// Whatever way the program ends, the diagnostics log it named holds its start: the writer is
// flushed and joined at a normal end, after a one-shot check and on SIGTERM or SIGINT. A single
// run passes by luck often enough when the writer is not waited for, so each way runs 5 times.
TEST_F(SelfCheckTest, DiagnosticsLogSurvivesEveryEnd) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int signal;
    int exit_code;
  };
  const std::vector<Case> cases = {
      // A start without a check runs the UI; the tray self-check ends it normally (offscreen
      // has no tray: the window closes and the program quits).
      {"normal end of the UI", {"--tray-smoke"}, 0, 0},
      {"passing check", {"--email-auth-smoke"}, 0, 0},
      {"failing check", {"--oidc-provider-smoke"}, 0, 1},
      {"SIGTERM during a check", {"--email-auth-smoke"}, SIGTERM, 128 + SIGTERM},
      {"SIGINT during a check", {"--email-auth-smoke"}, SIGINT, 128 + SIGINT},
  };
  for (const auto& c : cases) {
    for (int run = 0; run < 5; ++run) {
      SCOPED_TRACE(c.name + " #" + std::to_string(run));
      service.reset();
      service.set_sign_in({{"mode", "email"}});
      // The service holds the first request long past the signal, so the check is under way.
      if (c.signal != 0) service.set_fault({{"path", "/v1/auth/config"}, {"delayMs", 10'000}});
      std::filesystem::remove_all(root.path() / "logs");
      auto env = environment();
      env.erase("WEXA_OIDC_TEST_CREDENTIALS");
      env["QT_QPA_PLATFORM"] = "offscreen";
      const auto started = std::chrono::steady_clock::now();
      auto finished = run_client(c.arguments, env, c.signal);
      EXPECT_EQ(finished.exit_code, c.exit_code) << finished.err;
      if (c.signal != 0) {
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
      }
      const std::string first = finished.err.substr(0, finished.err.find('\n'));
      ASSERT_TRUE(first.starts_with("Media diagnostics: ")) << finished.err;
      const std::filesystem::path log = first.substr(std::string("Media diagnostics: ").size());
      std::ifstream in(log, std::ios::binary);
      const std::string text(std::istreambuf_iterator<char>(in), {});
      EXPECT_TRUE(text.starts_with("{\"at\":")) << log;
      EXPECT_NE(text.find(R"("event":"app-start","data":{}})"
                          "\n"),
                std::string::npos)
          << text;
    }
  }
  service.clear_faults();
}

}  // namespace
