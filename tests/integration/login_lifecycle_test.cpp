// Restoring, renewing and signing out browser and e-mail logins against the local service:
// rotation kept on disk, refusals that delete or keep the saved file, failed renewals that keep
// the session, one renewal for many waiting requests, and revocation and the end of the
// provider's session at sign-out.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "../core/control/temp_folder.hpp"
#include "core/base/base64.hpp"
#include "core/base/log.hpp"
#include "core/base/url.hpp"
#include "core/control/account.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/session.hpp"
#include "local_service.hpp"
#include "test_browser.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;
using testing_support::TestBrowser;

namespace {

// Runs real sign-in, renewal, restore and sign-out calls of a control client against the local
// service, then checks three places for the outcome: the client's session in memory, the login
// file on disk and the service's request log. The service is shared by the whole test program,
// while the login folder and the client are new for each test. A test signs in through one of the
// helpers, often resets the service so that the log holds just the step under test, then acts and
// compares. A reset also restores the sign-in defaults, so tests that still need a mode set it
// again afterwards.
class LoginLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: faults, logged requests and sign-in settings of an earlier test would
    // otherwise still apply here.
    service.reset();
    client = new_client();
  }
  // Builds another client on the same address and login folder. It shares the saved file with
  // `client` but not the session in memory, so tests use it to stand for a restarted program.
  ControlClient new_client() const {
    control::ClientOptions options;
    options.login_folder = folder.path() / "login";
    return *ControlClient::create(service.address(), options);
  }
  // Reads the file anew on each call, so it also sees what another client on the same folder
  // wrote. A failed load and an absent login both come back as nullopt.
  std::optional<Json> saved() const {
    auto loaded = client->login_store().load(client->address_text());
    if (!loaded || !*loaded) return std::nullopt;
    return Json::parse(**loaded);
  }
  // Returns void because gtest's ASSERT macros return from the function they stand in. Selecting
  // "oidc" here leaves other sign-in settings, such as a refused refresh policy, as the test made
  // them.
  void browser_sign_in() {
    service.set_sign_in({{"mode", "oidc"}});
    TestBrowser browser;
    auto signed_in =
        control::auth::browser_login(*client, control::auth::new_cancel_flag(), browser.step());
    ASSERT_TRUE(signed_in) << signed_in.error();
  }
  // Goes through the whole code exchange: asks for a code, reads it back from the service's test
  // route and verifies it with the challenge. The nullopt stands where a password would go, which
  // selects the code path; `keep` decides whether the login reaches the disk.
  void email_sign_in(bool keep) {
    service.set_sign_in({{"mode", "email"}});
    auto challenge = control::auth::email_auth::request_code(*client, "learner@peluclass.test");
    ASSERT_TRUE(challenge) << challenge.error();
    auto code = control::public_get<Json>(*client, "_test/email-code");
    ASSERT_TRUE(code);
    auto verified =
        control::auth::email_auth::verify(*client, "learner@peluclass.test", challenge->challenge,
                                          (*code)["code"], std::nullopt, keep);
    ASSERT_TRUE(verified) << verified.error();
  }
  // Changes just the expiry in memory; the tokens and the saved file stay. The next authorized
  // request then finds the session expired and has to renew it first, with no waiting in the test.
  // Needs a signed-in client.
  void expire_session() {
    ASSERT_TRUE(client->modify_session([](auto& session) { session->expires_at_ms = 0; }));
  }
  // Needs a session, since the optional is dereferenced unchecked; refresh_token() below also
  // needs that session to hold a refresh token.
  std::string access_token() const { return client->session().value()->access_token; }
  std::string refresh_token() const { return *client->session().value()->refresh; }
  // The plain authorized request that tests use to trigger a renewal and to see whether the login
  // still works.
  std::expected<control::Account, std::string> account() const {
    return client->request<control::Account>("GET", "v1/account");
  }
  // Signs out, keeping the warnings it logs.
  bool logout_collecting(std::vector<std::string>& warnings) const {
    // The sink may be called from another thread while the sign-out runs, so the shared vector is
    // guarded.
    std::mutex mutex;
    base::log::set_sink([&](const base::log::Record& r) {
      std::lock_guard lock(mutex);
      warnings.emplace_back(r.message);
    });
    const bool done = control::auth::logout(*client).has_value();
    // The sink refers to this function's locals and the caller's vector, so it has to be removed
    // before returning.
    base::log::set_sink({});
    return done;
  }
  // Signs in with a discovery document that names `end_session` (on top of the service's own).
  void browser_sign_in_with_end_session(const std::string& end_session) {
    // The replacement document answers one request, the discovery made by the sign-in that
    // follows. The session keeps the discovered endpoints, so a later sign-out uses `end_session`
    // although the fault is spent by then.
    const std::string origin = service.origin();
    service.set_sign_in({{"mode", "oidc"}});
    service.set_fault({{"path", "/oidc/.well-known/openid-configuration"},
                       {"status", 200},
                       {"body", Json{{"issuer", origin + "/oidc"},
                                     {"authorization_endpoint", origin + "/oidc/authorize"},
                                     {"token_endpoint", origin + "/oidc/token"},
                                     {"revocation_endpoint", origin + "/oidc/revoke"},
                                     {"end_session_endpoint", end_session}}
                                    .dump()},
                       {"times", 1}});
    browser_sign_in();
  }

  LocalService& service = LocalService::get();
  // Declared before `client`, so it is destroyed after it and the login folder outlives the client
  // that uses it.
  TempFolder folder;
  // Optional because the client is built in SetUp, after the service was reset.
  std::optional<ControlClient> client;
};

TEST_F(LoginLifecycleTest, BrowserRestoreRenewsAndKeepsTheRotatedToken) {
  browser_sign_in();
  const std::string first = (*saved())["refresh"];
  auto restarted = new_client();
  // The sign-in itself used /oidc/token to exchange its code. Clearing the log here makes the
  // count below cover the restore alone, and the mode has to be set again because the reset
  // dropped it.
  service.reset();
  service.set_sign_in({{"mode", "oidc"}});
  auto restored = control::auth::restore_login(restarted);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_TRUE(*restored);
  auto session = restarted.session().value();
  ASSERT_TRUE(session && session->refresh);
  EXPECT_NE(*session->refresh, first);
  // Read through the first client, yet it shows the token the restarted one wrote, since both use
  // one file. Had the file kept the old token, the next start would present one that was already
  // exchanged.
  EXPECT_EQ((*saved())["refresh"], *session->refresh);
  auto renewals = service.requests_to("/oidc/token");
  ASSERT_EQ(renewals.size(), 1u);
  // The log keeps the form, not the token.
  EXPECT_EQ(renewals[0]["body"],
            "grant_type=refresh_token&client_id=peluclass-desktop&refresh_token=[redacted]");
  EXPECT_TRUE(restarted.request<control::Account>("GET", "v1/account"));
}

TEST_F(LoginLifecycleTest, ARenewalWithoutNewRefreshTokenKeepsTheSavedOne) {
  browser_sign_in();
  const std::string first = (*saved())["refresh"];
  // With rotation off the renewal answer brings no new refresh token. The old one must then
  // survive in the session and in the file, not be overwritten with nothing.
  service.set_sign_in({{"oidcRotate", false}});
  expire_session();
  ASSERT_TRUE(account());
  EXPECT_EQ(refresh_token(), first);
  EXPECT_EQ((*saved())["refresh"], first);
}

TEST_F(LoginLifecycleTest, BrowserRestoreAfterIdentityChangesRestoresNothing) {
  browser_sign_in();
  // Each change makes the service's identity differ from the one the file was saved under: another
  // client id, or another sign-in mode.
  for (const Json& change : {Json{{"clientId", "another-desktop"}}, Json{{"mode", "development"}},
                             Json{{"mode", "email"}}}) {
    SCOPED_TRACE(change.dump());
    service.reset();
    service.set_sign_in(change);
    // Created after the change, so this client starts against the changed service as a restarted
    // program would.
    auto restarted = new_client();
    auto restored = control::auth::restore_login(restarted);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_FALSE(*restored);
    // A login of another identity is left on disk and is not an error. The two log checks below
    // show that its refresh token was sent to neither renewal route.
    EXPECT_TRUE(saved());
    EXPECT_TRUE(service.requests_to("/oidc/token").empty());
    EXPECT_TRUE(service.requests_to("/v1/auth/email/refresh").empty());
  }
}

TEST_F(LoginLifecycleTest, AFailedRenewalKeepsTheSessionAndTheNextRequestRenews) {
  browser_sign_in();
  const std::string token = access_token();
  const std::string refresh = refresh_token();
  expire_session();
  // Fails one renewal only, so the second account request reaches the working provider.
  service.set_fault({{"path", "/oidc/token"}, {"status", 503}, {"times", 1}});
  auto failed = account();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "登录已失效或被撤销，请重新登录");
  // The failed renewal reports the text of a lost login, yet both tokens stay in memory. The
  // session is still marked expired, which is why the next request tries the renewal again and
  // gets a new access token.
  EXPECT_EQ(access_token(), token);
  EXPECT_EQ(refresh_token(), refresh);
  ASSERT_TRUE(account());
  EXPECT_NE(access_token(), token);
}

TEST_F(LoginLifecycleTest, ConcurrentRequestsNearExpiryShareOneRenewal) {
  browser_sign_in();
  expire_session();
  // Removes the code exchange of the sign-in from the log, which would otherwise count as a second
  // request to /oidc/token.
  service.reset();
  service.set_sign_in({{"mode", "oidc"}});
  // Holds the first renewal open for 300 ms so that the other threads arrive while it is running.
  // A thread that started its own renewal would show up as a further token request in the log.
  service.set_fault({{"path", "/oidc/token"}, {"delayMs", 300}, {"times", 1}});
  std::vector<std::thread> threads;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (account()) ++succeeded;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(succeeded.load(), 8);
  EXPECT_EQ(service.requests_to("/oidc/token").size(), 1u);
}

// Sign-out clears the login locally, then revokes its refresh token once at the discovered
// revocation endpoint, as a public client with a form and no bearer token.
TEST_F(LoginLifecycleTest, BrowserSignOutRevokesTheRefreshTokenOnce) {
  browser_sign_in();
  // A copy taken before the sign-out clears the session; the end of the test needs the old refresh
  // token from it.
  const auto before = client->session().value();
  // After this the log may hold nothing but the revocation. A repeated discovery would break the
  // count of one, so the sign-out has to use the endpoint stored in the session.
  service.reset();
  std::vector<std::string> warnings;
  ASSERT_TRUE(logout_collecting(warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(client->session().value());
  EXPECT_FALSE(saved());
  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(sent[0]["path"], "/oidc/revoke");
  EXPECT_EQ(sent[0]["body"],
            "token=[redacted]&token_type_hint=refresh_token&client_id=peluclass-desktop");
  EXPECT_EQ(sent[0]["contentType"], "application/x-www-form-urlencoded");
  EXPECT_EQ(sent[0]["authorization"], "");
  EXPECT_EQ(sent[0]["idempotencyKey"], "");
  // The provider no longer honours the signed-out refresh token.
  control::LoginSession old = *before;
  // The reset above dropped the browser mode. Without it the refusal below would not come from the
  // provider that revoked the token.
  service.set_sign_in({{"mode", "oidc"}});
  EXPECT_EQ(control::auth::refresh(*client, old).error(), "登录已失效或被撤销，请重新登录");
}

// An end-session endpoint on the provider's origin is opened at sign-out with the client id, a
// loopback return address and a state; one that fails the rule of the other endpoints is
// dropped at discovery and never opened.
TEST_F(LoginLifecycleTest, SignOutOpensOnlyAnEndSessionEndpointOnTheProvidersOrigin) {
  struct Case {
    std::string name;
    std::string end_session;
    bool kept;
  };
  const std::string origin = service.origin();
  const std::string port = std::to_string(service.port());
  const std::vector<Case> cases = {
      {"same origin", origin + "/oidc/session/end", true},
      // As the other endpoints: an address with a query is not a service address.
      {"with a query", origin + "/oidc/session/end?ui=compact", false},
      {"another port", "http://127.0.0.1:1/oidc/session/end", false},
      {"another host", "http://localhost:" + port + "/oidc/session/end", false},
      {"another scheme", "https://127.0.0.1:" + port + "/oidc/session/end", false},
      {"not an address", "::end", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    browser_sign_in_with_end_session(c.end_session);
    // Checks the discovery step by itself: a refused address is already absent from the session,
    // before any sign-out could open it.
    EXPECT_EQ(client->session().value()->end_session_endpoint,
              c.kept ? std::optional(c.end_session) : std::nullopt);
    std::vector<std::string> opened;
    std::vector<std::string> warnings;
    base::log::set_sink([&](const base::log::Record& r) { warnings.emplace_back(r.message); });
    // A browser that cannot be opened: the sign-out stays done and says so once.
    auto done =
        control::auth::logout(*client, control::auth::new_cancel_flag(),
                              [&](const std::string& address) -> std::expected<void, std::string> {
                                // Recording the address before failing lets one run show both what
                                // would have been opened and how the failure is handled.
                                opened.push_back(address);
                                return std::unexpected("无法打开系统浏览器");
                              });
    base::log::set_sink({});
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(client->session().value());
    EXPECT_FALSE(saved());
    // The refresh token is revoked once in every case, whether or not an end-session page exists
    // or can be opened.
    EXPECT_EQ(service.requests_to("/oidc/revoke").size(), 1u);
    if (!c.kept) {
      EXPECT_EQ(opened, std::vector<std::string>{});
      EXPECT_EQ(warnings, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Local logout complete; remote session revocation unavailable"});
    auto address = base::Url::parse(opened[0]);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->path(), "/oidc/session/end");
    std::map<std::string, std::string> query;
    for (auto& [name, value] : base::form::decode(address->query().value_or("")))
      query[name] = value;
    EXPECT_EQ(query["client_id"], "peluclass-desktop");
    // The return address names a listener on this machine whose port varies, so just the start and
    // the path can be compared.
    EXPECT_TRUE(query["post_logout_redirect_uri"].starts_with("http://127.0.0.1:"));
    EXPECT_TRUE(query["post_logout_redirect_uri"].ends_with("/signed-out"));
    EXPECT_GE(query["state"].size(), 32u);
  }
  // The service outlives this test, so its faults are removed here.
  service.clear_faults();
}

// The sign-out waits for the provider to send the browser back with its state: a return with
// another state, or to another path, is refused and the wait goes on.
TEST_F(LoginLifecycleTest, SignOutWaitsForTheBrowsersReturnWithItsState) {
  browser_sign_in_with_end_session(service.origin() + "/oidc/session/end");
  std::vector<int> answers;
  // The returns are sent from a thread of their own because the opener has to give control back
  // before the sign-out can wait for them.
  std::thread browser;
  auto done = control::auth::logout(
      *client, control::auth::new_cancel_flag(),
      [&](const std::string& address) -> std::expected<void, std::string> {
        std::map<std::string, std::string> query;
        for (auto& [name, value] :
             base::form::decode(base::Url::parse(address)->query().value_or("")))
          query[name] = value;
        auto back = base::Url::parse(query["post_logout_redirect_uri"]);
        // The address and the state are copied, since `query` ends with the opener. `answers` is
        // shared by reference and read only after the join.
        browser = std::thread([&answers, back = *back, state = query["state"]] {
          httplib::Client listener("127.0.0.1", *back.port());
          // In order: a wrong state, the right state on the wrong path, no state, and the right
          // state on the right path. The first three must get 400 and leave the listener open, or
          // the fourth could not get its 200.
          for (const std::string& target : std::vector<std::string>{
                   "/signed-out?state=not-the-state", "/callback?state=" + state, "/signed-out",
                   "/signed-out?state=" + state}) {
            auto answer = listener.Get(target);
            // 0 marks a request that got no answer at all, so a listener that closed too early
            // differs from one that refused.
            answers.push_back(answer ? answer->status : 0);
          }
        });
        return {};
      });
  // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
  // that is still joinable ends the whole program.
  browser.join();
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(done->provider_confirmed);
  EXPECT_EQ(answers, (std::vector<int>{400, 400, 400, 200}));
  EXPECT_FALSE(client->session().value());
  service.clear_faults();
}

// A provider that never sends the browser back: the sign-out ends after its short wait (not the
// sign-in's three minutes), or at once when cancelled, signed out here and saying the provider
// did not confirm it.
TEST_F(LoginLifecycleTest, ASignOutTheProviderNeverAnswersEndsLocallyAndSaysSo) {
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "waited out");
    service.reset();
    browser_sign_in_with_end_session(service.origin() + "/oidc/session/end");
    const auto cancel = control::auth::new_cancel_flag();
    std::thread canceller;
    const auto start = std::chrono::steady_clock::now();
    auto done = control::auth::logout(
        *client, cancel, [&](const std::string&) -> std::expected<void, std::string> {
          if (cancelled)
            canceller = std::thread([cancel] {
              // The delay lets the sign-out get into its wait, so the flag has to interrupt a wait
              // in progress.
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              cancel->store(true);
            });
          return {};  // shown, and never coming back
        });
    // The thread exists only in the cancelled case, and it must be joined before an ASSERT can
    // leave the loop body.
    if (canceller.joinable()) canceller.join();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(done->provider_confirmed);
    EXPECT_FALSE(client->session().value());
    EXPECT_FALSE(saved());
    // Generous against a loaded machine, far under the sign-in's 180 s wait.
    EXPECT_LT(took, std::chrono::seconds(cancelled ? 60 : 90));
    // The uncancelled sign-out must last at least its full wait, which shows that it did not give
    // up early. The cancelled one has no lower bound.
    EXPECT_GE(took, std::chrono::milliseconds(cancelled ? 0 : control::auth::kSignOutWaitMs));
  }
  service.clear_faults();
}

// A revocation that fails, or that the provider offers on another origin (or not at all), leaves
// the sign-out done and logs one warning; a cross-origin address gets no request.
TEST_F(LoginLifecycleTest, BrowserSignOutWithoutRevocationStaysSignedOut) {
  struct Case {
    std::string name;
    std::optional<std::string> revocation;  // the discovered address; none: the service's own
    bool revoke_fails = false;
  };
  const std::string origin = service.origin();
  const std::vector<Case> cases = {
      {"revocation answers 503", std::nullopt, true},
      {"another port", "http://127.0.0.1:1/oidc/revoke"},
      {"another host", "http://localhost:" + std::to_string(service.port()) + "/oidc/revoke"},
      {"another scheme", "https://127.0.0.1:" + std::to_string(service.port()) + "/oidc/revoke"},
      {"not an address", "::revoke"},
      {"not named", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    service.set_sign_in({{"mode", "oidc"}});
    if (c.revocation) {
      Json document = {{"issuer", origin + "/oidc"},
                       {"authorization_endpoint", origin + "/oidc/authorize"},
                       {"token_endpoint", origin + "/oidc/token"}};
      // An empty string leaves the field out of the document, while nullopt keeps the service's
      // own document. The two cases therefore differ: one has no revocation endpoint, the other
      // has one that works until it is made to fail.
      if (!c.revocation->empty()) document["revocation_endpoint"] = *c.revocation;
      service.set_fault({{"path", "/oidc/.well-known/openid-configuration"},
                         {"status", 200},
                         {"body", document.dump()},
                         {"times", 1}});
    }
    browser_sign_in();
    ASSERT_TRUE(client->session().value()->refresh);
    // Just the case with the service's own discovery keeps an endpoint; the other five are dropped
    // at sign-in.
    EXPECT_EQ(client->session().value()->revocation_endpoint.has_value(), !c.revocation);
    service.reset();
    // Set after the reset, which would have removed it.
    if (c.revoke_fails) service.set_fault({{"path", "/oidc/revoke"}, {"status", 503}});
    std::vector<std::string> warnings;
    ASSERT_TRUE(logout_collecting(warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Local logout complete; remote session revocation unavailable"});
    EXPECT_FALSE(client->session().value());
    EXPECT_FALSE(saved());
    // The failing endpoint is tried once and not retried. In the other cases the refresh token
    // leaves the client for no address at all.
    EXPECT_EQ(service.requests().size(), c.revoke_fails ? 1u : 0u);
    auto restored = control::auth::restore_login(new_client());
    ASSERT_TRUE(restored);
    EXPECT_FALSE(*restored);
  }
  service.clear_faults();
}

// Without the client's refresh-token policy the provider grants "offline_access" only after
// consent, so the login is for this run: nothing saved (an earlier login's file goes too),
// renewal refused with the sign-in's text, and a sign-out that has nothing to revoke.
TEST_F(LoginLifecycleTest, BrowserLoginWithoutRefreshTokenLastsOneRun) {
  // This first login has a refresh token and so leaves a file, which the second login must remove.
  // Otherwise the next start would restore the earlier login.
  browser_sign_in();
  ASSERT_TRUE(saved());
  // Sign-in settings add up until a reset, so the mode set again by the helper does not bring the
  // policy back.
  service.set_sign_in({{"oidcRefreshPolicy", false}});
  browser_sign_in();
  auto session = client->session().value();
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->refresh);
  EXPECT_FALSE(saved());
  EXPECT_TRUE(account());
  auto restored = control::auth::restore_login(new_client());
  ASSERT_TRUE(restored);
  EXPECT_FALSE(*restored);
  // Until now the access token worked without a refresh token. Once it expires there is nothing to
  // renew with, and the error says expired rather than revoked.
  expire_session();
  auto renewed = account();
  ASSERT_FALSE(renewed);
  EXPECT_EQ(renewed.error(), "登录已过期，请重新登录");
  service.reset();
  std::vector<std::string> warnings;
  ASSERT_TRUE(logout_collecting(warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(client->session().value());
  EXPECT_TRUE(service.requests().empty());
}

// The standard rule's other way to "offline_access": an authorization request with
// prompt=consent (which the client does not send) gets a refresh token without the policy.
TEST_F(LoginLifecycleTest, TheLocalProviderGrantsOfflineAccessAfterAConsentPrompt) {
  service.set_sign_in({{"mode", "oidc"}, {"oidcRefreshPolicy", false}});
  testing_support::BrowserScript script;
  // Changes the address on its way to the test browser, so the provider sees a prompt that the
  // client did not put there.
  script.rewrite = [](const std::string& address) { return address + "&prompt=consent"; };
  TestBrowser browser(script);
  auto signed_in =
      control::auth::browser_login(*client, control::auth::new_cancel_flag(), browser.step());
  ASSERT_TRUE(signed_in) << signed_in.error();
  EXPECT_EQ(browser.result().callback.status, 200);
  EXPECT_FALSE(refresh_token().empty());
  EXPECT_TRUE(saved());
}

// A provider whose discovery lists "offline_access" is left to its own policy (no consent
// prompt; the case above); one that lists other scopes, or none, is asked for consent, and so
// hands out a refresh token under the standard rule.
TEST_F(LoginLifecycleTest, AProviderNotListingOfflineAccessIsAskedForConsent) {
  const std::string origin = service.origin();
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "not listed");
    service.reset();
    // The policy is off in both rounds, so a refresh token can come only from the consent prompt.
    service.set_sign_in({{"mode", "oidc"}, {"oidcRefreshPolicy", false}});
    Json document{{"issuer", origin + "/oidc"},
                  {"authorization_endpoint", origin + "/oidc/authorize"},
                  {"token_endpoint", origin + "/oidc/token"},
                  {"scopes_supported", listed ? Json{"openid", "offline_access"} : Json{"openid"}}};
    service.set_fault({{"path", "/oidc/.well-known/openid-configuration"},
                       {"status", 200},
                       {"body", document.dump()},
                       {"times", 1}});
    TestBrowser browser;
    std::string shown;
    auto signed_in = control::auth::browser_login(*client, control::auth::new_cancel_flag(),
                                                  [&](const std::string& address) {
                                                    // Keeps the authorization address for the checks
                                                    // below, then lets the test browser follow it as
                                                    // usual.
                                                    shown = address;
                                                    return browser.step()(address);
                                                  });
    ASSERT_TRUE(signed_in) << signed_in.error();
    std::map<std::string, std::string> query;
    for (auto& [name, value] : base::form::decode(base::Url::parse(shown)->query().value_or("")))
      query[name] = value;
    EXPECT_EQ(query["scope"], "openid profile offline_access");
    EXPECT_EQ(query.contains("prompt"), !listed);
    if (!listed) {
      EXPECT_EQ(query["prompt"], "consent");
    }
    // The listed provider was not asked for consent and gives no refresh token; the unlisted one
    // was asked and gives one.
    EXPECT_EQ(client->session().value()->refresh.has_value(), !listed);
  }
  service.clear_faults();
}

// The authorization request carries a fresh nonce, which the provider's ID token must carry
// back: a token answer whose ID token names another (or none) is refused before the login is
// taken.
TEST_F(LoginLifecycleTest, TheIdTokenMustCarryTheSignInsNonce) {
  service.set_sign_in({{"mode", "oidc"}});
  std::string shown;
  TestBrowser browser;
  auto signed_in = control::auth::browser_login(*client, control::auth::new_cancel_flag(),
                                                [&](const std::string& address) {
                                                  shown = address;
                                                  return browser.step()(address);
                                                });
  ASSERT_TRUE(signed_in) << signed_in.error();
  std::map<std::string, std::string> query;
  for (auto& [name, value] : base::form::decode(base::Url::parse(shown)->query().value_or("")))
    query[name] = value;
  EXPECT_GE(query["nonce"].size(), 32u);
  const std::string first_nonce = query["nonce"];

  // Encodes a JSON text as the middle part of a token. The first and last parts stay the same in
  // both rounds, so the claims are all that varies.
  const auto claims = [](const std::string& json) {
    return base::encode_base64url(
        {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
  };
  // The first payload carries a real nonce, but that of the earlier sign-in, so checking merely
  // that one is present would not be enough. The second carries none.
  for (const std::string& payload :
       {std::string(R"({"nonce":")") + first_nonce + "\"}", std::string(R"({"sub":"teacher"})")}) {
    SCOPED_TRACE(payload);
    const std::string before = access_token();
    service.set_fault(
        {{"path", "/oidc/token"},
         {"status", 200},
         {"body", Json{{"access_token", "forged-access"},
                       {"token_type", "Bearer"},
                       {"expires_in", 300},
                       {"id_token", "eyJhbGciOiJFZERTQSJ9." + claims(payload) + ".c2ln"}}
                      .dump()},
         {"times", 1}});
    TestBrowser again;
    auto refused =
        control::auth::browser_login(*client, control::auth::new_cancel_flag(), again.step());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "登录凭证与本次登录不符");
    EXPECT_EQ(access_token(), before);  // the earlier login stays
    service.clear_faults();
  }
}

TEST_F(LoginLifecycleTest, EmailKeepFlagDecidesWhetherTheLoginIsWritten) {
  // The login works in memory without a file. The order matters: after a kept login, this check
  // could find that login's file.
  email_sign_in(false);
  EXPECT_FALSE(saved());
  email_sign_in(true);
  auto file = saved();
  ASSERT_TRUE(file);
  // The whole record is compared, so the file holds no access token and no expiry; a restore has
  // to renew first.
  EXPECT_EQ(*file,
            Json({{"issuer", "urn:vizoziv:email"}, {"client", ""}, {"refresh", refresh_token()}}));
  EXPECT_EQ(refresh_token().size(), 43u);
}

TEST_F(LoginLifecycleTest, PasswordSignInSendsOnlyAddressAndPassword) {
  email_sign_in(true);
  ASSERT_TRUE(control::auth::email_auth::set_password(*client, "plum-sample-phrase"));
  const auto set = service.requests_to("/v1/auth/email/password/set");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0]["authorization"], LocalService::recorded_bearer(access_token()));
  EXPECT_EQ(set[0]["idempotencyKey"], "");
  service.reset();
  // A challenge and a code are passed along with the password. The password wins: the log must
  // show neither value in the body and no request to the code route.
  auto verified = control::auth::email_auth::verify(*client, "learner@peluclass.test", "challenge",
                                                    "123456", "plum-sample-phrase", true);
  ASSERT_TRUE(verified) << verified.error();
  const auto sent = service.requests_to("/v1/auth/email/password");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"], R"({"email":"learner@peluclass.test","password":"[redacted]"})");
  EXPECT_EQ(sent[0]["authorization"], "");
  EXPECT_EQ(sent[0]["idempotencyKey"], "");
  EXPECT_TRUE(service.requests_to("/v1/auth/email/verify").empty());
}

TEST_F(LoginLifecycleTest, EmailTokensOutOfBoundsKeepThePreviousLogin) {
  email_sign_in(true);
  const std::string token = access_token();
  const Json file = *saved();
  // The first answer has an access token of 42 characters with a lifetime of 60 s; the second has
  // tokens of 43 characters with a lifetime of 901 s. Each is refused with the same format error.
  for (const Json& answer : {Json{{"accessToken", std::string(42, 'a')},
                                  {"refreshToken", std::string(43, 'r')},
                                  {"expiresIn", 60}},
                             Json{{"accessToken", std::string(43, 'a')},
                                  {"refreshToken", std::string(43, 'r')},
                                  {"expiresIn", 901}}}) {
    service.set_fault({{"path", "/v1/auth/email/password"},
                       {"status", 200},
                       {"body", answer.dump()},
                       {"times", 1}});
    auto verified =
        control::auth::email_auth::verify(*client, "learner@peluclass.test", "", "", "any", true);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), "登录凭证格式无效");
    // The answer is checked before anything is replaced, so both the session and the file still
    // hold the earlier login.
    EXPECT_EQ(access_token(), token);
    EXPECT_EQ(*saved(), file);
  }
}

TEST_F(LoginLifecycleTest, EmailRenewalRotatesTheSavedToken) {
  email_sign_in(true);
  const std::string first = refresh_token();
  // The file is not touched by this, so the new token found there below was written by the
  // renewal.
  expire_session();
  ASSERT_TRUE(account());
  EXPECT_NE(refresh_token(), first);
  EXPECT_EQ((*saved())["refresh"], refresh_token());
}

TEST_F(LoginLifecycleTest, EmailRestoreAnswers) {
  email_sign_in(true);
  // Drops the login from memory only; the file stays, as the next line relies on. The same client
  // can then restore as if just started.
  ASSERT_TRUE(client->set_session(std::nullopt));
  const Json file = *saved();

  // A server error: its message, and the file stays.
  service.set_fault({{"path", "/v1/auth/email/refresh"},
                     {"status", 500},
                     {"body", R"({"message":"维护中"})"},
                     {"times", 1}});
  // A 500 says nothing about the token, so the file is kept for a later try, unlike after the 401
  // below.
  auto restored = control::auth::restore_login(*client);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(), "维护中");
  EXPECT_EQ(*saved(), file);

  // The service no longer knows the token: the file goes, nothing is restored, no error.
  service.set_fault({{"path", "/v1/auth/email/refresh"}, {"status", 401}, {"times", 1}});
  restored = control::auth::restore_login(*client);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_FALSE(*restored);
  EXPECT_FALSE(saved());
  EXPECT_FALSE(client->session().value());
}

TEST_F(LoginLifecycleTest, EmailRestoreOfABrowserLoginSendsNothing) {
  browser_sign_in();
  service.reset();
  // The file was saved by a browser login, so under e-mail sign-in it belongs to another issuer.
  // Its token is not sent to the e-mail renewal route, and the file is kept.
  service.set_sign_in({{"mode", "email"}});
  auto restored = control::auth::restore_login(new_client());
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_FALSE(*restored);
  EXPECT_TRUE(saved());
  EXPECT_TRUE(service.requests_to("/v1/auth/email/refresh").empty());
}

TEST_F(LoginLifecycleTest, EmailSignOutRevokesAndAFailedRevocationIsOnlyLogged) {
  email_sign_in(true);
  // Copied now, because the sign-out clears the session it is read from.
  const std::string refresh = refresh_token();
  ASSERT_TRUE(control::auth::logout(*client));
  EXPECT_FALSE(client->session().value());
  EXPECT_FALSE(saved());
  const auto revoked = service.requests_to("/v1/auth/email/logout");
  ASSERT_EQ(revoked.size(), 1u);
  EXPECT_EQ(revoked[0]["body"], Json({{"refreshToken", "[redacted]"}}).dump());
  // The revoked token renews nothing any more.
  control::LoginSession old;
  // The issuer selects the e-mail renewal, so a session made by hand with just the issuer and the
  // token is enough to try it.
  old.issuer = std::string(control::kEmailIssuer);
  old.refresh = refresh;
  EXPECT_EQ(control::auth::refresh(*client, old).error(), "登录已过期，请重新登录");

  email_sign_in(true);
  // Given no "times", because two calls have to meet it: the direct one below and the one inside
  // the full sign-out.
  service.set_fault({{"path", "/v1/auth/email/logout"}, {"status", 404}});
  // The direct call returns the failure and leaves the session in place for the full sign-out
  // below, which turns the same failure into a single warning and still succeeds.
  EXPECT_EQ(control::auth::email_auth::logout(*client, refresh_token()).error(),
            "服务暂时无法完成请求");
  std::mutex mutex;
  std::vector<std::string> warnings;
  base::log::set_sink([&](const base::log::Record& r) {
    std::lock_guard lock(mutex);
    warnings.emplace_back(r.message);
  });
  auto signed_out = control::auth::logout(*client);
  base::log::set_sink({});
  ASSERT_TRUE(signed_out);
  EXPECT_FALSE(saved());
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Local logout complete; remote session revocation unavailable"});
}

}  // namespace
