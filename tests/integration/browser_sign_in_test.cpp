// Browser sign-in against the local identity provider: the loopback callback, PKCE, stray and
// refused callbacks, cancellation, discovery refusals and token answer bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "../core/control/temp_folder.hpp"
#include "core/base/channel.hpp"
#include "core/base/clock.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/discovery.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/sign_in_config.hpp"
#include "local_service.hpp"
#include "test_browser.hpp"

using control::ControlClient;
using control::Json;
using testing_support::BrowserScript;
using testing_support::LocalService;
using testing_support::TestBrowser;

namespace {

// Signs in through the real login code with a scripted browser in place of the system one. The
// service is shared between tests; the client and its login folder belong to one test.
class BrowserSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    // Has to follow the reset, which also puts the sign-in mode back.
    service.set_sign_in({{"mode", "oidc"}});
    control::ClientOptions options;
    // Saved logins go to the test's own folder, so a run neither reads nor replaces a login kept
    // on the machine.
    options.login_folder = folder.path() / "login";
    client.emplace(*ControlClient::create(service.address(), options));
  }
  std::string issuer() const { return service.origin() + "/oidc"; }
  std::optional<std::string> saved_file() const {
    auto loaded = client->login_store().load(client->address_text());
    // A failed load and a login that was never saved both come back as nullopt.
    return loaded ? *loaded : std::nullopt;
  }
  std::vector<Json> token_requests() { return service.requests_to("/oidc/token"); }
  // An access token that the classroom service accepts, for answers a test writes itself.
  std::string known_token() {
    // Goes around the control client, so that fetching the token leaves the client's session as it
    // is. A made-up token would not do: the sign-in proves a new token at the classroom service
    // before it accepts it.
    httplib::Client direct("127.0.0.1", service.port());
    auto answer = direct.Post("/dev/login", R"({"role":"teacher"})", "application/json");
    return Json::parse(answer->body)["accessToken"];
  }

  LocalService& service = LocalService::get();
  TempFolder folder;
  std::optional<ControlClient> client;
};

TEST_F(BrowserSignInTest, StrayRequestsAreAnsweredAndTheGoodCallbackSignsIn) {
  BrowserScript script;
  // Four ways to miss: another path, a wrong state, the right state with a foreign issuer, and the
  // right state without a code. The browser puts the real state in place of {state}. Each request
  // is answered with 400 and the wait goes on, so a stray request cannot end a sign-in.
  script.stray_targets = {"/favicon.ico", "/callback?code=abc&state=wrong-state",
                          "/callback?code=abc&state={state}&iss=http%3A%2F%2Fevil.example",
                          "/callback?state={state}"};
  TestBrowser browser(script);
  auto signed_in =
      control::auth::browser_login(*client, control::auth::new_cancel_flag(), browser.step());
  ASSERT_TRUE(signed_in) << signed_in.error();
  auto run = browser.result();
  ASSERT_EQ(run.stray_replies.size(), 4u);
  for (const auto& reply : run.stray_replies) {
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, "Invalid login callback.");
  }
  EXPECT_EQ(run.callback.status, 200);
  EXPECT_EQ(run.callback.body, "Login received. You can return to Wexa.");

  // The authorization address: the provider's endpoint, then the pairs in order, form-encoded.
  const std::string& address = run.authorization_address;
  // The comparison stops before the callback's port, which differs from run to run.
  EXPECT_TRUE(address.starts_with(issuer() +
                                  "/authorize?response_type=code&client_id="
                                  "peluclass-desktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A"))
      << address;
  // In form encoding the spaces between the scopes become plus signs, not %20.
  EXPECT_NE(address.find("%2Fcallback&scope=openid+profile+offline_access&state="),
            std::string::npos);
  EXPECT_NE(address.find("&code_challenge_method=S256"), std::string::npos);

  auto session = client->session().value();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->issuer, issuer());
  EXPECT_EQ(session->client, "peluclass-desktop");
  EXPECT_EQ(session->token_endpoint, issuer() + "/token");
  EXPECT_TRUE(session->persist);
  ASSERT_TRUE(session->refresh);
  const auto requests = token_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["authorization"], "");
  EXPECT_EQ(requests[0]["idempotencyKey"], "");
  EXPECT_EQ(requests[0]["contentType"], "application/x-www-form-urlencoded");
  const std::string body = requests[0]["body"];
  EXPECT_TRUE(body.starts_with("grant_type=authorization_code&client_id=peluclass-desktop&code="))
      << body;
  // The verifier is the secret half of PKCE: the authorization address carried only its S256
  // challenge, and the provider compares the two at this exchange.
  EXPECT_NE(body.find("&code_verifier="), std::string::npos);
  auto file = saved_file();
  ASSERT_TRUE(file);
  // The exact text is compared, so the file holds the issuer, the client and the refresh token and
  // nothing else; the access token is not written to disk.
  EXPECT_EQ(
      *file,
      Json({{"issuer", issuer()}, {"client", "peluclass-desktop"}, {"refresh", *session->refresh}})
          .dump());
  // The proof of the new token reached the classroom service.
  auto proofs = service.requests_to("/v1/account");
  ASSERT_EQ(proofs.size(), 1u);
  // The expected value goes through the helper because it has to be in the form in which the
  // service records a bearer token.
  EXPECT_EQ(proofs[0]["authorization"], LocalService::recorded_bearer(session->access_token));
}

// The provider checks PKCE: an authorization made with another challenge cannot be exchanged.
TEST_F(BrowserSignInTest, ProviderRefusesACodeWhoseChallengeDoesNotMatch) {
  BrowserScript script;
  script.rewrite = [](const std::string& address) {
    // 15 is the length of "code_challenge=", so this is the index of the first character of the
    // challenge. The equals sign keeps the search from stopping at code_challenge_method.
    const auto at = address.find("code_challenge=") + 15;
    std::string changed = address;
    // Swapping to A or B guarantees a different character whatever the challenge began with, and
    // both are valid in it.
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    return changed;
  };
  TestBrowser browser(script);
  auto signed_in =
      control::auth::browser_login(*client, control::auth::new_cancel_flag(), browser.step());
  ASSERT_FALSE(signed_in);
  EXPECT_EQ(signed_in.error(), "登录已失效或被撤销，请重新登录");
  // The callback itself was in order, with the right state and a code, so the browser sees
  // success. The sign-in fails only afterwards, at the token exchange, and must leave neither a
  // session nor a file.
  EXPECT_EQ(browser.result().callback.status, 200);
  EXPECT_FALSE(client->session().value());
  EXPECT_FALSE(saved_file());
}

TEST_F(BrowserSignInTest, RefusalAtTheProviderEndsTheSignInAndKeepsTheOldLogin) {
  // An existing login, to show that a sign-in replaces it only once it has succeeded.
  ASSERT_TRUE(client->set_session(control::LoginSession::for_access_token("old", 0)));
  BrowserScript script;
  script.action = "cancel";
  TestBrowser browser(script);
  auto signed_in =
      control::auth::browser_login(*client, control::auth::new_cancel_flag(), browser.step());
  ASSERT_FALSE(signed_in);
  EXPECT_EQ(signed_in.error(), "登录未完成，请重试");
  auto run = browser.result();
  EXPECT_EQ(run.callback.status, 400);
  EXPECT_EQ(run.callback.body, "Login cancelled.");
  EXPECT_EQ(client->session().value()->access_token, "old");
  // Without a code there is nothing to exchange, so the token endpoint must not be called.
  EXPECT_TRUE(token_requests().empty());
}

TEST_F(BrowserSignInTest, CancelStopsTheWaitAtOnce) {
  auto cancel = control::auth::new_cancel_flag();
  base::OneShot<bool> browser_shown;
  std::chrono::steady_clock::time_point cancelled_at;
  std::thread canceller([&] {
    browser_shown.wait();  // the wait for the callback follows at once
    // The time is taken before the flag is set, so the measured span covers the whole reaction of
    // the wait.
    cancelled_at = std::chrono::steady_clock::now();
    cancel->store(true);
  });
  auto signed_in = control::auth::browser_login(
      *client, cancel, [&](const std::string&) -> std::expected<void, std::string> {
        // Releases the canceller only when the sign-in has got as far as the browser; an earlier
        // cancel would not test the wait for the callback.
        browser_shown.set(true);
        return {};
      });
  // Measured before the join, so that the end of the other thread does not count.
  const auto waited = std::chrono::steady_clock::now() - cancelled_at;
  canceller.join();
  ASSERT_FALSE(signed_in);
  EXPECT_EQ(signed_in.error(), "已取消登录");
  // One poll interval, with room for a loaded machine; far from the three-minute limit.
  EXPECT_LT(waited, std::chrono::seconds(2));
}

// A manual clock that counts how often it is read, so that a test can wait until the sign-in's
// wait loop has gone round with the time it was set to.
class CountingClock : public base::ManualClock {
 public:
  using ManualClock::ManualClock;
  std::int64_t steady_ms() const override {
    {
      // The read is counted before the time is taken. Seeing a count therefore proves only that
      // the read before it has returned, which is why the mover thread waits for two reads and not
      // for one.
      std::lock_guard lock(mutex_);
      ++reads_;
    }
    read_.notify_all();
    return ManualClock::steady_ms();
  }
  std::uint64_t reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  void wait_for_reads(std::uint64_t count) const {
    std::unique_lock lock(mutex_);
    // Comparing with at least the count lets a caller that comes late return at once.
    read_.wait(lock, [&] { return reads_ >= count; });
  }

 private:
  // Mutable because steady_ms and the two observers are const but have to lock and count.
  mutable std::mutex mutex_;
  mutable std::condition_variable read_;
  mutable std::uint64_t reads_ = 0;
};

TEST_F(BrowserSignInTest, NoCallbackWithinThreeMinutesTimesOut) {
  CountingClock clock(1'700'000'000'000, 0);
  control::ClientOptions options;
  options.clock = &clock;
  options.login_folder = folder.path() / "login";
  // A client of its own is needed, since the fixture's client was created without this clock.
  auto timed = *ControlClient::create(service.address(), options);
  std::atomic<bool> done{false};
  base::OneShot<std::uint64_t> browser_shown;  // the clock's reads when the browser was shown
  // The wait reads its start and then the clock once per round: two reads after the browser
  // step, the start is taken; two more after a change, a whole round has seen it.
  std::thread mover([&] {
    const std::uint64_t shown = *browser_shown.wait();
    // If the time moved before the start was taken, the start itself would be 180,000 and the
    // limit would never be reached. With the start at 0, the next step gives exactly 180,000 ms,
    // which still waits, and 1 ms more ends it.
    clock.wait_for_reads(shown + 2);
    clock.advance_ms(180'000);
    clock.wait_for_reads(clock.reads() + 2);
    EXPECT_FALSE(done.load());  // exactly 180 s is not yet over
    clock.advance_ms(1);
  });
  auto signed_in =
      control::auth::browser_login(timed, control::auth::new_cancel_flag(),
                                   [&](const std::string&) -> std::expected<void, std::string> {
                                     // Taken in the browser step, so that clock reads made earlier
                                     // in the sign-in are not mistaken for those of the wait.
                                     browser_shown.set(clock.reads());
                                     return {};
                                   });
  done = true;
  mover.join();
  ASSERT_FALSE(signed_in);
  EXPECT_EQ(signed_in.error(), "登录超时，请重新登录");
}

TEST_F(BrowserSignInTest, BrowserStepErrorPassesThrough) {
  auto signed_in =
      control::auth::browser_login(*client, control::auth::new_cancel_flag(),
                                   [](const std::string&) -> std::expected<void, std::string> {
                                     return std::unexpected("无法打开系统浏览器");
                                   });
  ASSERT_FALSE(signed_in);
  EXPECT_EQ(signed_in.error(), "无法打开系统浏览器");
}

TEST_F(BrowserSignInTest, TokenAnswerBounds) {
  struct Case {
    std::string name;
    Json answer;
    std::string error;  // empty: signs in
  };
  // Lifetimes of 0 and 86,401 seconds can be read but lie outside the allowed range, the upper one
  // just past a day of 86,400. A negative lifetime or a missing access token makes the whole
  // answer unreadable, hence the different message.
  const std::vector<Case> cases = {
      {"mixed-case bearer", {{"access_token", "a"}, {"token_type", "BeArEr"}}, ""},
      {"other type", {{"access_token", "a"}, {"token_type", "mac"}}, "登录凭证格式无效"},
      {"zero lifetime",
       {{"access_token", "a"}, {"token_type", "bearer"}, {"expires_in", 0}},
       "登录凭证格式无效"},
      {"lifetime over a day",
       {{"access_token", "a"}, {"token_type", "bearer"}, {"expires_in", 86'401}},
       "登录凭证格式无效"},
      {"empty refresh",
       {{"access_token", "a"}, {"token_type", "bearer"}, {"refresh_token", ""}},
       "刷新凭证格式无效"},
      {"negative lifetime",
       {{"access_token", "a"}, {"token_type", "bearer"}, {"expires_in", -5}},
       "登录服务响应无效"},
      {"no access token", {{"token_type", "bearer"}}, "登录服务响应无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's fault and requests, and with them the sign-in mode, which is set
    // again.
    service.reset();
    service.set_sign_in({{"mode", "oidc"}});
    Json answer = c.answer;
    // The "a" in the table only marks that a token is present. A real one replaces it, so a
    // refusal comes from the field under test; the case without a token stays without.
    if (answer.contains("access_token")) answer["access_token"] = known_token();
    service.set_fault({{"path", "/oidc/token"}, {"status", 200}, {"body", answer.dump()}});
    // Removes the login of an earlier case, or the check that a refused answer leaves no session
    // would find that one.
    ASSERT_TRUE(client->set_session(std::nullopt));
    TestBrowser browser;
    const auto before = std::chrono::system_clock::now();
    auto signed_in =
        control::auth::browser_login(*client, control::auth::new_cancel_flag(), browser.step());
    if (c.error.empty()) {
      ASSERT_TRUE(signed_in) << signed_in.error();
      auto session = client->session().value();
      // No "expires_in": five minutes.
      const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
                                before.time_since_epoch() + std::chrono::seconds(300))
                                .count();
      // The window of 5000 ms allows for the time the sign-in takes after the clock was read: with
      // a start at T, anything from T+295,000 to T+305,000 passes.
      EXPECT_NEAR(static_cast<double>(session->expires_at_ms), static_cast<double>(expected),
                  5'000);
      // Without a refresh token the login is not kept on disk.
      EXPECT_FALSE(session->refresh);
      EXPECT_FALSE(saved_file());
    } else {
      ASSERT_FALSE(signed_in);
      EXPECT_EQ(signed_in.error(), c.error);
      EXPECT_FALSE(client->session().value());
    }
  }
}

// Calls discovery directly, without a browser, against the same service and client as the sign-in
// tests.
class DiscoveryTest : public BrowserSignInTest {
 protected:
  std::expected<control::auth::Discovery, std::string> discover_with(Json config) {
    // The configuration has to parse here, so the refusals below come from discovery and not from
    // reading the configuration.
    return control::auth::discover(*client, *control::Configuration::from_value(config));
  }
  // A configuration that discovery accepts for the local issuer; the cases below change one thing
  // at a time from it.
  Json config(std::string issuer_text) const {
    return {{"developmentOnly", false},
            {"issuer", std::move(issuer_text)},
            {"clientId", "peluclass-desktop"},
            {"audience", "peluclass-classroom"}};
  }
};

TEST_F(DiscoveryTest, Refusals) {
  const std::string good_issuer = issuer();
  auto document = [&](std::string iss, std::string authorize, std::string token) {
    return Json{{"issuer", iss}, {"authorization_endpoint", authorize}, {"token_endpoint", token}}
        .dump();
  };
  struct Case {
    std::string name;
    Json config;
    std::optional<Json> fault;  // on the discovery document
    std::string error;
  };
  const std::string well_known = "/oidc/.well-known/openid-configuration";
  Json development = config(good_issuer);
  development["developmentOnly"] = true;
  Json no_client = config(good_issuer);
  no_client["clientId"] = "";
  Json client_is_audience = config(good_issuer);
  client_is_audience["clientId"] = "peluclass-classroom";
  // Cases without a fault are refused for the configuration or the address. The others replace the
  // discovery document, each with one defect, so that each check is reached with everything before
  // it in order.
  const std::vector<Case> cases = {
      {"development service", development, std::nullopt, "身份服务配置无效"},
      {"empty client id", no_client, std::nullopt, "身份服务配置无效"},
      {"client id equal to audience", client_is_audience, std::nullopt, "身份服务配置无效"},
      {"issuer mismatch", config(good_issuer),
       Json{{"path", well_known},
            {"status", 200},
            {"body",
             document(good_issuer + "x", good_issuer + "/authorize", good_issuer + "/token")}},
       "登录服务的身份不匹配"},
      {"token endpoint elsewhere", config(good_issuer),
       Json{
           {"path", well_known},
           {"status", 200},
           {"body", document(good_issuer, good_issuer + "/authorize", "http://localhost:9/token")}},
       "登录服务端点来源不匹配"},
      {"unreadable document", config(good_issuer),
       Json{{"path", well_known}, {"status", 200}, {"body", R"({"issuer":1})"}},
       "服务返回的数据格式不正确"},
      {"service error", config(good_issuer),
       Json{{"path", well_known}, {"status", 503}, {"body", R"({"message":"维护中"})"}}, "维护中"},
      {"unreachable", config("http://127.0.0.1:9/oidc"), std::nullopt, "无法连接登录服务"},
      // The URL rules read the backslash as a path separator, so this issuer lies on port 9;
      // the document must be fetched there, not from the host after the "@".
      {"issuer read two ways",
       config("http://127.0.0.1:9\\@" + service.origin().substr(7) + "/oidc"), std::nullopt,
       "无法连接登录服务"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    if (c.fault) service.set_fault(*c.fault);
    auto found = discover_with(c.config);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), c.error);
  }
}

TEST_F(DiscoveryTest, PlainHttpIssuerNeedsALoopbackService) {
  // The classroom service is remote here, so even a loopback issuer must use HTTPS. The message is
  // about HTTPS and not about a failed connection, which shows that the refusal comes before any
  // fetch.
  auto remote = *ControlClient::create("https://classroom.example.com");
  auto found = control::auth::discover(
      remote, *control::Configuration::from_value(config("http://127.0.0.1:9/oidc")));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "远程身份服务必须使用 HTTPS");
}

TEST_F(DiscoveryTest, TrailingSlashesAreDroppedForTheFetchButNotForTheComparison) {
  // The document below names the issuer with both slashes, exactly as configured, because the
  // comparison is made on the unchanged text. Only the address of the fetch drops them, which the
  // single recorded request to the path without them confirms.
  const std::string configured = issuer() + "//";
  service.set_fault({{"path", "/oidc/.well-known/openid-configuration"},
                     {"status", 200},
                     {"body", Json{{"issuer", configured},
                                   {"authorization_endpoint", issuer() + "/authorize"},
                                   {"token_endpoint", issuer() + "/token"}}
                                  .dump()}});
  auto found = discover_with(config(configured));
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->token_endpoint, issuer() + "/token");
  auto fetched = service.requests_to("/oidc/.well-known/openid-configuration");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0]["authorization"], "");
}

// The token endpoint was checked as the URL rules read it; the code, the verifier and the
// refresh token must go to that origin, not to a host that another reading finds in the text.
TEST_F(BrowserSignInTest, TokenRequestsGoWhereTheOriginCheckLooked) {
  const std::string endpoint = "http://127.0.0.1:9\\@" + service.origin().substr(7) + "/oidc/token";
  auto token = control::auth::exchange_token(
      *client, endpoint, {{"grant_type", "refresh_token"}, {"refresh_token", "secret-refresh"}});
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), "登录服务暂时无法连接");
  // The failed connection alone does not tell where the request went; that the local service saw
  // none shows the secrets were not sent to the host after the "@".
  EXPECT_TRUE(token_requests().empty());
}

// The endpoints pass the service-address rules, which allow no query.
TEST_F(DiscoveryTest, AnAuthorizationEndpointWithAQueryIsRefused) {
  // Apart from the query the document is in order: issuer and token endpoint match, so the query
  // alone causes the refusal.
  service.set_fault({{"path", "/oidc/.well-known/openid-configuration"},
                     {"status", 200},
                     {"body", Json{{"issuer", issuer()},
                                   {"authorization_endpoint", issuer() + "/authorize?prompt=login"},
                                   {"token_endpoint", issuer() + "/token"}}
                                  .dump()}});
  auto found = discover_with(config(issuer()));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "服务地址格式无效");
}

}  // namespace
