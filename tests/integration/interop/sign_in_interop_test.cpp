// The browser sign-in, renewal with rotation, restore at the next start and sign-out against a
// certified OpenID provider, with the product's test browser getting through the provider's own
// login and consent pages; the classroom service accepts the provider's tokens by introspection,
// and the provider's introspection shows the refresh token revoked after sign-out, which also
// ends the provider's browser session. The local provider under the standard offline-access rule
// gives no refresh token: a login for one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>

#include <httplib.h>

#include "../../core/control/temp_folder.hpp"
#include "certified_provider.hpp"
#include "core/base/log.hpp"
#include "core/control/account.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/browser_runner.hpp"
#include "core/control/auth/session.hpp"
#include "core/control/auth/token.hpp"
#include "local_service.hpp"

using control::ControlClient;
using testing_support::CertifiedProvider;
using testing_support::Json;
using testing_support::LocalService;

namespace {

constexpr const char* kPassword = "interop-user-phrase";
constexpr const char* kServiceSecret = "interop-service-secret";

Json credentials(const std::string& password, const std::string& consent = "allow") {
  return Json{{"owner", {{"username", "teacher"}, {"password", password}, {"consent", consent}}},
              {"student", {{"username", "student"}, {"password", password}, {"consent", consent}}}};
}

// A signed-out client with its own saved-login folder; the test browser of the self-check, with
// its last error and the pages it answered kept where the test can read them, and its cookies
// kept from run to run when the test shares one browser between people.
class InteropTest : public ::testing::Test {
 protected:
  ControlClient new_client(const std::string& address) const {
    control::ClientOptions options;
    options.login_folder = folder.path() / "login";
    return *ControlClient::create(address, options);
  }
  std::expected<void, std::string> sign_in(const ControlClient& client, const std::string& role,
                                           const Json& with = credentials(kPassword)) {
    return in_browser(role, with, [&](const control::auth::CancelFlag& cancel, auto step) {
      return control::auth::browser_login(client, cancel, step);
    });
  }
  // Runs `act` with the test browser as its browser step; the browser's result is kept when it
  // was opened.
  template <typename Act>
  std::expected<void, std::string> in_browser(const std::string& role, const Json& with, Act act) {
    std::filesystem::remove(error_file());
    std::filesystem::remove(pages_file());
    ScopedEnv creds("WEXA_OIDC_TEST_CREDENTIALS", with.dump());
    ScopedEnv errors("WEXA_BROWSER_TEST_ERROR_FILE", error_file().string());
    ScopedEnv pages("WEXA_BROWSER_TEST_PAGES_FILE", pages_file().string());
    ScopedEnv cookies(
        "WEXA_BROWSER_TEST_COOKIES",
        shared_browser ? std::optional((folder.path() / "cookies.txt").string()) : std::nullopt);
    auto cancel = control::auth::new_cancel_flag();
    control::auth::BrowserRunner runner;
    runner.script = control::auth::browser_test_script();
    runner.cancel = cancel;
    bool opened = false;
    auto step = [&opened, start = control::auth::start_browser_runner(runner, role)](
                    const std::string& address) {
      opened = true;
      return start(address);
    };
    auto done = act(cancel, control::auth::BrowserStep(step));
    browser_result.reset();
    if (opened) browser_result = runner.results.receive(std::chrono::seconds(20));
    return done;
  }
  std::filesystem::path pages_file() const { return folder.path() / "browser-pages.txt"; }
  // The kinds of page the test browser answered in its last run.
  std::vector<std::string> pages() const {
    std::ifstream in(pages_file());
    std::vector<std::string> kinds;
    for (std::string line; std::getline(in, line);) kinds.push_back(line);
    return kinds;
  }
  std::filesystem::path error_file() const { return folder.path() / "browser-error.txt"; }
  // What the test browser reported last ("" when it did not fail).
  std::string browser_error() const {
    std::ifstream in(error_file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::optional<std::string> saved_refresh(const ControlClient& client) {
    auto loaded = client.login_store().load(client.address_text());
    if (!loaded || !*loaded) return std::nullopt;
    return Json::parse(**loaded)["refresh"].get<std::string>();
  }
  static std::string refresh_of(const ControlClient& client) {
    auto session = client.session().value();
    return session && session->refresh ? *session->refresh : "";
  }
  static void expire(const ControlClient& client) {
    ASSERT_TRUE(client.modify_session([](auto& session) { session->expires_at_ms = 0; }));
  }
  static std::expected<control::Account, std::string> account(const ControlClient& client) {
    return client.request<control::Account>("GET", "v1/account");
  }
  // Signs out in the test browser, keeping the warnings it logs.
  bool logout_collecting(const ControlClient& client, std::vector<std::string>& warnings) {
    std::mutex mutex;
    base::log::set_sink([&](const base::log::Record& r) {
      std::lock_guard lock(mutex);
      warnings.emplace_back(r.message);
    });
    auto done = in_browser("owner", credentials(kPassword),
                           [&](const auto& cancel, auto step) -> std::expected<void, std::string> {
                             if (auto out = control::auth::logout(client, cancel, step); !out)
                               return std::unexpected(out.error());
                             return {};
                           });
    base::log::set_sink({});
    return done.has_value();
  }

  TempFolder folder;
  std::optional<control::auth::RunnerResult> browser_result;
  bool shared_browser = false;
};

// One provider and one classroom service naming it, for the whole program.
struct CertifiedSetup {
  std::unique_ptr<CertifiedProvider> provider;
  std::unique_ptr<LocalService> service;
  std::string failure;
  std::string introspection_path;

  static CertifiedSetup& get() {
    static CertifiedSetup setup = start();
    return setup;
  }
  static CertifiedSetup start() {
    CertifiedSetup setup;
    try {
      setup.provider = std::make_unique<CertifiedProvider>(kPassword, kServiceSecret);
      ScopedEnv secret("LOCAL_SERVICE_INTROSPECTION_SECRET", kServiceSecret);
      setup.service = std::make_unique<LocalService>(
          std::vector<std::string>{"--external-issuer", setup.provider->issuer()});
      httplib::Client direct("127.0.0.1", setup.provider->port());
      auto document = direct.Get("/.well-known/openid-configuration");
      if (!document || document->status != 200)
        throw std::runtime_error("the OpenID provider does not answer discovery");
      const std::string endpoint = Json::parse(document->body)["introspection_endpoint"];
      setup.introspection_path = endpoint.substr(setup.provider->issuer().size());
    } catch (const std::exception& e) {
      setup.failure = e.what();
    }
    return setup;
  }
  // Whether the provider still honours the refresh token, asked as the classroom service.
  bool active(const std::string& refresh) const {
    httplib::Client direct("127.0.0.1", provider->port());
    direct.set_basic_auth("classroom-service", kServiceSecret);
    auto answer =
        direct.Post(introspection_path,
                    httplib::Params{{"token", refresh}, {"token_type_hint", "refresh_token"}});
    return answer && answer->status == 200 && Json::parse(answer->body)["active"] == true;
  }
};

class CertifiedProviderTest : public InteropTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(setup.failure, "") << "the certified OpenID provider is not available";
  }
  CertifiedSetup& setup = CertifiedSetup::get();
};

TEST_F(CertifiedProviderTest, SignInRenewalRestoreAndSignOutForBothRoles) {
  for (const std::string role : {"owner", "student"}) {
    SCOPED_TRACE(role);
    std::filesystem::remove_all(folder.path() / "login");
    auto client = new_client(setup.service->address());
    auto signed_in = sign_in(client, role);
    ASSERT_TRUE(signed_in) << signed_in.error() << "\n" << browser_error();
    ASSERT_TRUE(browser_result);
    EXPECT_TRUE(*browser_result) << browser_error();
    auto session = client.session().value();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->issuer, setup.provider->issuer());
    EXPECT_EQ(session->revocation_endpoint, setup.provider->issuer() + "/token/revocation");
    EXPECT_EQ(session->end_session_endpoint, setup.provider->issuer() + "/session/end");
    ASSERT_TRUE(session->refresh);
    EXPECT_EQ(saved_refresh(client), session->refresh);
    auto me = account(client);
    ASSERT_TRUE(me) << me.error();
    EXPECT_EQ(me->user.id, role == "owner" ? "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21"
                                           : "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d");

    // Renewal rotates the refresh token; the file keeps the new one, the old one is spent.
    const std::string first = refresh_of(client);
    expire(client);
    ASSERT_TRUE(account(client));
    const std::string second = refresh_of(client);
    EXPECT_NE(second, first);
    EXPECT_EQ(saved_refresh(client), second);
    EXPECT_FALSE(setup.active(first));
    EXPECT_TRUE(setup.active(second));

    // The next start restores the login from the file, renewing it once more.
    auto restarted = new_client(setup.service->address());
    auto restored = control::auth::restore_login(restarted);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_TRUE(*restored);
    ASSERT_TRUE(account(restarted));
    const std::string third = refresh_of(restarted);
    EXPECT_NE(third, second);
    EXPECT_EQ(saved_refresh(restarted), third);

    // Sign-out revokes it at the provider: its introspection calls it inactive.
    ASSERT_TRUE(setup.active(third));
    std::vector<std::string> warnings;
    ASSERT_TRUE(logout_collecting(restarted, warnings));
    EXPECT_TRUE(warnings.empty()) << warnings.front() << "\n" << browser_error();
    EXPECT_EQ(pages(), std::vector<std::string>{"sign-out"});
    EXPECT_FALSE(restarted.session().value());
    EXPECT_FALSE(saved_refresh(restarted));
    EXPECT_FALSE(setup.active(third));
    control::LoginSession old = *session;
    old.refresh = third;
    EXPECT_EQ(control::auth::refresh(restarted, old).error(), "登录已失效或被撤销，请重新登录");
  }
}

// One browser on a shared computer: while the provider's session lasts, a sign-in gets through
// without its login page; sign-out ends that session too, so the next person meets it again.
TEST_F(CertifiedProviderTest, SignOutEndsTheProviderSessionOfASharedBrowser) {
  shared_browser = true;
  auto first = new_client(setup.service->address());
  auto signed_in = sign_in(first, "owner");
  ASSERT_TRUE(signed_in) << signed_in.error() << "\n" << browser_error();
  ASSERT_FALSE(pages().empty());
  EXPECT_EQ(pages().front(), "login");

  auto again = new_client(setup.service->address());
  signed_in = sign_in(again, "owner");
  ASSERT_TRUE(signed_in) << signed_in.error() << "\n" << browser_error();
  EXPECT_EQ(std::ranges::count(pages(), "login"), 0) << "the provider's session should still hold";

  std::vector<std::string> warnings;
  ASSERT_TRUE(logout_collecting(again, warnings));
  EXPECT_TRUE(warnings.empty()) << warnings.front() << "\n" << browser_error();
  ASSERT_TRUE(browser_result);
  EXPECT_TRUE(*browser_result) << browser_error();
  EXPECT_EQ(pages(), std::vector<std::string>{"sign-out"});
  EXPECT_FALSE(again.session().value());

  auto next = new_client(setup.service->address());
  signed_in = sign_in(next, "student");
  ASSERT_TRUE(signed_in) << signed_in.error() << "\n" << browser_error();
  ASSERT_FALSE(pages().empty());
  EXPECT_EQ(pages().front(), "login");
  auto me = account(next);
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(me->user.id, "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d");
}

// A sign-out whose browser never comes back (here: the browser cannot open the provider) is
// still done locally, and says once that the remote end is unknown.
TEST_F(CertifiedProviderTest, ASignOutWhoseBrowserFailsIsStillDoneLocally) {
  auto client = new_client(setup.service->address());
  auto signed_in = sign_in(client, "owner");
  ASSERT_TRUE(signed_in) << signed_in.error() << "\n" << browser_error();
  std::vector<std::string> warnings;
  base::log::set_sink([&](const base::log::Record& r) { warnings.emplace_back(r.message); });
  auto done = control::auth::logout(client, control::auth::new_cancel_flag(),
                                    [](const std::string&) -> std::expected<void, std::string> {
                                      return std::unexpected("无法打开系统浏览器");
                                    });
  base::log::set_sink({});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Local logout complete; remote session revocation unavailable"});
  EXPECT_FALSE(client.session().value());
  EXPECT_FALSE(saved_refresh(client));
}

TEST_F(CertifiedProviderTest, BrowserRefusalsEndTheSignIn) {
  struct Case {
    std::string name;
    Json credentials;
    std::string error;
    std::string browser_error;  // the start of the test browser's report
  };
  const std::vector<Case> cases = {
      {"denied consent", credentials(kPassword, "deny"), "登录未完成，请重试",
       "browser-test: HTTP 400 at the callback: Login cancelled."},
      {"wrong password", credentials("not-the-phrase"), "已取消登录",
       "browser-test: HTTP 401 at http://127.0.0.1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = new_client(setup.service->address());
    auto signed_in = sign_in(client, "owner", c.credentials);
    ASSERT_FALSE(signed_in);
    EXPECT_EQ(signed_in.error(), c.error);
    EXPECT_TRUE(browser_error().starts_with(c.browser_error)) << browser_error();
    ASSERT_TRUE(browser_result);
    EXPECT_FALSE(*browser_result);
    EXPECT_FALSE(client.session().value());
    EXPECT_FALSE(saved_refresh(client));
  }
}

// The local provider's two rules for "offline_access": by the client's policy a refresh token,
// revoked at sign-out; by the standard rule alone none, so the login lasts one run.
TEST_F(InteropTest, LocalProviderRefreshTokenRules) {
  LocalService& service = LocalService::get();
  for (const bool policy : {true, false}) {
    SCOPED_TRACE(policy ? "client policy" : "standard rule");
    service.reset();
    service.set_sign_in({{"mode", "oidc"}, {"oidcRefreshPolicy", policy}});
    std::filesystem::remove_all(folder.path() / "login");
    auto client = new_client(service.address());
    auto signed_in = sign_in(client, "owner", credentials("local-classroom-password"));
    ASSERT_TRUE(signed_in) << signed_in.error() << "\n" << browser_error();
    ASSERT_TRUE(account(client));
    const std::string refresh = refresh_of(client);
    EXPECT_EQ(refresh.empty(), !policy);
    EXPECT_EQ(saved_refresh(client).has_value(), policy);
    auto restarted = new_client(service.address());
    auto restored = control::auth::restore_login(restarted);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(*restored, policy);
    if (!policy) {
      expire(client);
      auto renewed = account(client);
      ASSERT_FALSE(renewed);
      EXPECT_EQ(renewed.error(), "登录已过期，请重新登录");
    }
    // The restore renewed (and rotated) the saved login: that one is signed out.
    const ControlClient& signed_out = policy ? restarted : client;
    const std::string last = refresh_of(signed_out);
    auto active = [&] {
      httplib::Client direct("127.0.0.1", service.port());
      auto answer = direct.Post(
          "/oidc/introspect", httplib::Params{{"token", last}, {"client_id", "peluclass-desktop"}});
      return answer && Json::parse(answer->body)["active"] == true;
    };
    EXPECT_EQ(active(), policy);
    std::vector<std::string> warnings;
    ASSERT_TRUE(logout_collecting(signed_out, warnings));
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(signed_out.session().value());
    EXPECT_FALSE(saved_refresh(signed_out));
    EXPECT_EQ(service.requests_to("/oidc/revoke").size(), policy ? 1u : 0u);
    EXPECT_FALSE(active());
  }
}

}  // namespace
