// The request executor against the local classroom service: path rules, signed-out and bad
// methods, idempotency keys kept or dropped by outcome, the pending cap, and token renewal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <thread>

#include "../core/control/temp_folder.hpp"
#include "core/base/uuid.hpp"
#include "core/control/auth/child_process.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

// Written with a leading slash because faults are matched in this form. Requests must use
// "v1/_test/echo" instead: the executor refuses a path that starts with a slash.
const std::string kEcho = "/v1/_test/echo";

// The service comes from LocalService::get() and outlives a single test, so faults and recorded
// requests would carry over without the resets in SetUp. The client is new for each test and
// already logged in as teacher.
class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    auto created = ControlClient::create(service.address());
    ASSERT_TRUE(created) << created.error();
    client.emplace(*created);
    auto login = control::dev_login(*client, "teacher");
    ASSERT_TRUE(login) << login.error();
    // A second reset after the login, so requests() holds only what the test itself sends. The
    // checks on empty() and back() depend on it.
    service.reset();
  }

  std::expected<Json, std::string> post(const Json& body,
                                        const std::string& path = "v1/_test/echo") {
    return client->request<Json>("POST", path, body);
  }
  // Needs at least one recorded request, since it reads the last one. The key is an empty string
  // when that request was a GET.
  std::string last_key() { return service.requests().back()["idempotencyKey"]; }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
};

TEST_F(ExecutorTest, RefusesBadPathsBeforeSendingAnything) {
  // Each entry breaks a different part of the rule: leading slash, nothing after the version,
  // foreign prefix, parent segment, two dots inside a name, absolute URL, capital V.
  for (const char* path : {"/v1/_test/echo", "v1", "api/v1/x", "v1/a/../_test/echo", "v1/a..b",
                           "https://example.com/v1/x", "V1/_test/echo"}) {
    auto result = client->request<Json>("GET", path);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error(), "请求路径无效") << path;
  }
  EXPECT_TRUE(service.requests().empty());
  // The accepted counterpart, a second prefix in front of v1. It comes after the empty() check
  // because it does reach the service.
  EXPECT_TRUE(client->request<Json>("GET", "asset-api/v1/_test/echo"));
}

TEST_F(ExecutorTest, BadMethodSendsNothingAndSignedOutComesFirst) {
  auto bad = client->request<Json>("DELETE", "v1/_test/echo");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "请求方法无效");
  ASSERT_TRUE(client->set_session(std::nullopt));
  // DELETE gave the method error above while logged in. Here it gives the login error, which shows
  // that the session is checked before the method.
  for (const char* method : {"GET", "DELETE"}) {
    auto signed_out = client->request<Json>(method, "v1/_test/echo");
    ASSERT_FALSE(signed_out);
    EXPECT_EQ(signed_out.error(), "请先登录");
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ExecutorTest, WriteCarriesKeyBodyAndContentType) {
  auto answer = client->request<Json>("POST", "v1/_test/echo");
  ASSERT_TRUE(answer) << answer.error();
  const auto request = service.requests().back();
  // No body was passed, yet a write still goes out with an empty JSON object. A GET below has an
  // empty body.
  EXPECT_EQ(request["body"], "{}");
  EXPECT_EQ(request["contentType"], "application/json; charset=utf-8");
  const std::string key = request["idempotencyKey"];
  // The canonical UUID text is 32 hex digits plus 4 hyphens.
  EXPECT_EQ(key.size(), 36u);
  EXPECT_TRUE(base::Uuid::parse_canonical(key));
  // The log keeps a fingerprint of the token, never the token.
  const std::string token = (*client->session())->access_token;
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(token.rfind("dev-teacher-", 0), 0u);
  EXPECT_EQ(request["authorization"], LocalService::recorded_bearer(token));
  auto get = client->request<Json>("GET", "v1/_test/echo");
  ASSERT_TRUE(get);
  EXPECT_EQ(service.requests().back()["idempotencyKey"], "");
  EXPECT_EQ(service.requests().back()["body"], "");
}

TEST_F(ExecutorTest, RequestsInTurnKeepTheirOwnMethodAndBody) {
  // One client reuses its transfer handles, so nothing of one request may leak into the next.
  struct Step {
    const char* method;
    std::optional<Json> body;
    const char* sent_body;
  };
  // The order matters: a GET follows a POST with a body, and writes without a body follow GETs. A
  // leftover body or method from the step before would show up in the next record.
  const std::vector<Step> steps = {
      {"PUT", Json{{"a", 1}}, R"({"a":1})"},
      {"POST", Json{{"b", 2}}, R"({"b":2})"},
      {"GET", std::nullopt, ""},
      {"PUT", std::nullopt, "{}"},
      {"POST", std::nullopt, "{}"},
      {"GET", std::nullopt, ""},
  };
  for (const auto& step : steps) {
    auto answer = client->request<Json>(step.method, "v1/_test/echo", step.body);
    ASSERT_TRUE(answer) << step.method << ": " << answer.error();
    EXPECT_EQ((*answer)["method"], step.method);
    const auto request = service.requests().back();
    EXPECT_EQ(request["method"], step.method);
    EXPECT_EQ(request["body"], step.sent_body) << step.method;
    // Compares two truth values, so it fails both when a GET has a key and when a write lacks one.
    EXPECT_EQ(request["idempotencyKey"] == "", std::string(step.method) == "GET") << step.method;
  }
}

// The fault is stored without its path; the loop adds kEcho before installing it.
struct Outcome {
  const char* name;
  Json fault;
  bool key_kept;
};

TEST_F(ExecutorTest, KeyIsReusedOrDroppedByTheAnswer) {
  // A key is kept while the write's fate is unknown: server errors, 408, 429, no answer, an
  // unreadable answer or a redirect. A definite answer, success or refusal, drops it. After 503
  // the same body goes out under the same key; after 409 it gets a new one.
  const std::vector<Outcome> outcomes = {
      {"503", {{"status", 503}}, true},
      {"500", {{"status", 500}}, true},
      {"408", {{"status", 408}}, true},
      {"429", {{"status", 429}}, true},
      {"dropped connection", {{"drop", true}}, true},
      {"unreadable 2xx", {{"malformed", true}}, true},
      {"302 not followed", {{"redirect", "http://127.0.0.1:1/elsewhere"}}, true},
      {"409", {{"status", 409}}, false},
      {"422", {{"status", 422}, {"body", R"({"message":"不行"})"}}, false},
      {"400", {{"status", 400}}, false},
      {"201", {{"status", 201}, {"body", "{}"}}, false},
  };
  int round = 0;
  for (const auto& outcome : outcomes) {
    // A new number per outcome makes each body unique, so no round can pick up a key left by an
    // earlier one.
    const Json body{{"round", ++round}};
    Json fault = outcome.fault;
    fault["path"] = kEcho;
    service.set_fault(fault);
    auto first = post(body);
    service.clear_faults();
    // Must be read before the repeat, which becomes the last recorded request.
    const std::string first_key = last_key();
    EXPECT_EQ(client->pending().size(), outcome.key_kept ? 1u : 0u) << outcome.name;
    auto repeat = post(body);
    ASSERT_TRUE(repeat) << outcome.name << ": " << repeat.error();
    EXPECT_EQ(last_key() == first_key, outcome.key_kept) << outcome.name;
    // The repeat succeeds because the fault is cleared, and that success settles a write that was
    // still pending.
    EXPECT_EQ(client->pending().size(), 0u) << outcome.name;
  }
}

TEST_F(ExecutorTest, TransportFailureAndUnreadableSuccessTexts) {
  // Persistent: a reused connection that dies before any answer is retried once on a fresh one.
  service.set_fault({{"path", kEcho}, {"drop", true}});
  auto dropped = post({{"a", 1}});
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error(), "网络请求未完成，请刷新后核对结果");
  service.set_fault({{"path", kEcho}, {"malformed", true}, {"times", 1}});
  auto unreadable = post({{"a", 2}});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "服务返回的数据格式不正确");
}

TEST_F(ExecutorTest, KeyOrderOfTheBodyMakesAnotherRequest) {
  service.set_fault({{"path", kEcho}, {"status", 503}});
  // Json has to keep insertion order here. If it sorted its members, both bodies would serialize
  // as {"a":1,"b":2} and the second post would reuse the first key.
  Json ab = Json::object();
  ab["a"] = 1;
  ab["b"] = 2;
  Json ba = Json::object();
  ba["b"] = 2;
  ba["a"] = 1;
  (void)post(ab);
  const std::string first = last_key();
  (void)post(ba);
  EXPECT_NE(last_key(), first);
  EXPECT_EQ(client->pending().size(), 2u);
}

TEST_F(ExecutorTest, GetNeverBecomesPending) {
  // Both this fault and the drop below leave a write pending, so the zero at the end comes from
  // the method alone.
  service.set_fault({{"path", kEcho}, {"status", 503}});
  EXPECT_FALSE(client->request<Json>("GET", "v1/_test/echo"));
  service.set_fault({{"path", kEcho}, {"drop", true}});
  EXPECT_FALSE(client->request<Json>("GET", "v1/_test/echo"));
  EXPECT_EQ(client->pending().size(), 0u);
}

TEST_F(ExecutorTest, PendingCapRefusesNewWritesButSendsRepeats) {
  service.set_fault({{"path", kEcho}, {"status", 503}});
  // Bodies n=0 to n=127 all differ, so each failed post takes its own pending place and fills the
  // cap exactly.
  for (int i = 0; i < 128; ++i) (void)post({{"n", i}});
  ASSERT_EQ(client->pending().size(), 128u);
  const auto sent = service.requests().size();
  auto refused = post({{"n", 128}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "待核对请求过多，请重新登录后核对操作结果");
  EXPECT_EQ(service.requests().size(), sent);
  // n=5 is already pending and needs no new place, so it is sent even at the cap. The 503 fault is
  // still set, so the result holds an error that can be read.
  auto repeat = post({{"n", 5}});
  EXPECT_EQ(service.requests().size(), sent + 1);
  EXPECT_EQ(repeat.error(), "服务暂时无法完成请求");
  // A new login empties the pending list, even for the same account.
  ASSERT_TRUE(control::dev_login(*client, "teacher"));
  EXPECT_EQ(client->pending().size(), 0u);
}

TEST_F(ExecutorTest, CopiesShareLoginAndPendingWrites) {
  ControlClient copy = *client;
  auto fresh = ControlClient::create(service.address());
  ASSERT_TRUE(fresh);
  // Copied before the login, yet its request below succeeds: copies refer to one shared state, not
  // to a snapshot.
  ControlClient earlier_copy = *fresh;
  ASSERT_TRUE(control::dev_login(*fresh, "student"));
  EXPECT_TRUE(earlier_copy.request<Json>("GET", "v1/account"));
  service.set_fault({{"path", kEcho}, {"status", 503}});
  (void)post({{"shared", true}});
  EXPECT_EQ(copy.pending().size(), 1u);
}

TEST_F(ExecutorTest, OneRenewalServesEightThreadsNearExpiry) {
  // A second login supplies the token that the renewal hands out.
  auto other = ControlClient::create(service.address());
  ASSERT_TRUE(other && control::dev_login(*other, "teacher"));
  const std::string renewed_token = (*other->session())->access_token;

  auto session = client->session();
  ASSERT_TRUE(session && *session);
  (*session)->expires_at_ms = client->clock().unix_ms() + 10'000;
  // session is a local copy, so the shortened expiry takes effect only once it is stored. Ten
  // seconds left already counts as due for renewal.
  ASSERT_TRUE(client->set_session(**session));
  std::atomic<int> renewals{0};
  // The renewal holds on until all eight threads have started their requests, so they meet it.
  std::latch started(8);
  client->set_token_renewal(
      [&](const ControlClient& c, control::LoginSession& s) -> std::expected<void, std::string> {
        ++renewals;
        started.wait();
        s.access_token = renewed_token;
        // An hour ahead, so the threads that waited find a token far from expiry and do not renew
        // again.
        s.expires_at_ms = c.clock().unix_ms() + 3'600'000;
        return {};
      });

  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // Counted before the request. A thread held up inside request() has already counted, so the
      // renewal waiting on the latch cannot block forever.
      started.count_down();
      if (client->request<Json>("GET", "v1/account")) ++ok;
    });
  // The threads and the renewal callback use locals by reference, and the counts are final only
  // after the joins.
  for (auto& t : threads) t.join();
  EXPECT_EQ(renewals.load(), 1);
  EXPECT_EQ(ok.load(), 8);
  for (const auto& r : service.requests_to("/v1/account"))
    EXPECT_EQ(r["authorization"], LocalService::recorded_bearer(renewed_token));
}

TEST_F(ExecutorTest, FailedRenewalLeavesTheSessionAndReportsItsText) {
  auto session = *client->session();
  // The token has five seconds left, but the request is not sent with it. No renewal is installed
  // in this test, so the call fails with the expiry text and the stored token stays.
  session->expires_at_ms = client->clock().unix_ms() + 5'000;
  ASSERT_TRUE(client->set_session(session));
  auto expired = client->request<Json>("GET", "v1/account");
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(), "登录已过期，请重新登录");
  EXPECT_EQ((*client->session())->access_token, session->access_token);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ExecutorTest, ConnectionsAreReused) {
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(client->request<Json>("GET", "v1/account"));
  std::set<int> connections;
  // The set merges equal connection numbers, so one entry for twenty requests means they all used
  // the same connection.
  for (const auto& r : service.requests()) connections.insert(r["connection"].get<int>());
  EXPECT_EQ(connections.size(), 1u);
}

// The system browser and the test browser are started from this process: the service
// connections kept open for reuse must not live on in those programs.
TEST_F(ExecutorTest, PooledConnectionsAreNotInheritedByStartedPrograms) {
  // Leaves a connection open in the client. Without it there would be no socket to inherit and the
  // test would prove nothing.
  ASSERT_TRUE(client->request<Json>("GET", "v1/account"));
  TempFolder folder;
  const auto listing = folder.path() / "fds";
  const auto done = folder.path() / "done";
  // $$ is the shell's own process id, so ls lists the descriptors the shell received at its start
  // and not those of ls.
  auto child = control::auth::spawn_program(
      {"sh", "-c", "ls -l /proc/$$/fd > '" + listing.string() + "'; touch '" + done.string() + "'"},
      false);
  ASSERT_TRUE(child);
  int status = 0;
  ASSERT_EQ(::waitpid(child->pid, &status, 0), child->pid);
  // Shows that the shell ran to its last command. A missing listing would read as empty text and
  // pass the final check.
  ASSERT_TRUE(std::filesystem::exists(done));
  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // In this listing an open socket appears as a link whose target starts with "socket:".
  EXPECT_EQ(text.find("socket:"), std::string::npos) << text;
}

}  // namespace

namespace {

// Stands outside the fixture because it needs a client created with its own one-second limit.
TEST(ExecutorTimeout, ASlowAnswerPastTheTimeLimitIsNoAnswer) {
  auto& service = LocalService::get();
  service.reset();
  control::ClientOptions options;
  options.agent.timeout_ms = 1000;
  auto client = ControlClient::create(service.address(), options);
  ASSERT_TRUE(client && control::dev_login(*client, "teacher"));
  // 100 ms is within the 1000 ms limit, so this write succeeds and leaves nothing pending. The
  // single entry counted at the end is therefore the late one.
  service.set_fault({{"path", kEcho}, {"delayMs", 100}, {"times", 1}});
  EXPECT_TRUE(client->request<Json>("POST", "v1/_test/echo", Json{{"slow", 1}}));
  // 3000 ms outlasts the limit. The client gives up with the same text as for a dropped connection
  // and keeps the write pending, since the service may still have carried it out.
  service.set_fault({{"path", kEcho}, {"delayMs", 3000}, {"times", 1}});
  auto late = client->request<Json>("POST", "v1/_test/echo", Json{{"slow", 2}});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "网络请求未完成，请刷新后核对结果");
  EXPECT_EQ(client->pending().size(), 1u);
}

}  // namespace
