// Token expiry rules, the join answer readers and the server clock, without a service.
#include <gtest/gtest.h>

#include <limits>

#include "core/control/control_client.hpp"
#include "core/control/session_join.hpp"
#include "support/pending_requests_probe.hpp"

using control::Json;

namespace {

TEST(BearerToken, RenewsWithinThirtySecondsOfExpiry) {
  base::ManualClock clock(1'700'000'000'000, 0);
  auto client = control::ControlClient::create("https://classroom.example.com",
                                               {.agent = {}, .clock = &clock});
  ASSERT_TRUE(client);
  EXPECT_EQ(client->bearer_token().error(), "请先登录");
  int renewals = 0;
  // The callback changes the session it is given and reports success with an empty result; the
  // client then goes on with the changed session.
  client->set_token_renewal([&](const control::ControlClient&,
                                control::LoginSession& s) -> std::expected<void, std::string> {
    ++renewals;
    s.access_token = "renewed";
    s.expires_at_ms += 3'600'000;
    return {};
  });
  auto session = control::LoginSession::for_access_token("old", clock.unix_ms());
  // A bare access token is taken to last 25,200,000 ms, which is seven hours.
  EXPECT_EQ(session.expires_at_ms, clock.unix_ms() + 25'200'000);
  EXPECT_FALSE(session.persist);
  EXPECT_FALSE(session.refresh);

  // 31 seconds left is one second outside the renewal limit, so the first call still returns the
  // old token.
  session.expires_at_ms = clock.unix_ms() + 31'000;
  ASSERT_TRUE(client->set_session(session));
  EXPECT_EQ(client->bearer_token().value(), "old");
  EXPECT_EQ(renewals, 0);
  clock.advance_ms(1'000);  // now exactly 30 s before expiry
  EXPECT_EQ(client->bearer_token().value(), "renewed");
  EXPECT_EQ(renewals, 1);
  // The renewal added an hour to the 30 seconds left, so the second call finds a token far from
  // expiry and does not renew again.
  EXPECT_EQ(client->bearer_token().value(), "renewed");
  EXPECT_EQ(renewals, 1);
}

TEST(BearerToken, WithoutRenewalAnExpiringLoginIsOver) {
  base::ManualClock clock(1'700'000'000'000, 0);
  auto client = control::ControlClient::create("https://classroom.example.com",
                                               {.agent = {}, .clock = &clock});
  auto session = control::LoginSession::for_access_token("t", clock.unix_ms());
  ASSERT_TRUE(client->set_session(session));
  // Exactly 30 seconds remain. The token has not expired yet, but with no renewal set it is
  // treated as over at the same limit.
  clock.advance_ms(25'200'000 - 30'000);
  EXPECT_EQ(client->bearer_token().error(), "登录已过期，请重新登录");
}

TEST(BearerToken, RenewalFailureKeepsTheSession) {
  base::ManualClock clock(1'700'000'000'000, 0);
  auto client = control::ControlClient::create("https://classroom.example.com",
                                               {.agent = {}, .clock = &clock});
  auto session = control::LoginSession::for_access_token("t", clock.unix_ms());
  session.expires_at_ms = clock.unix_ms();
  ASSERT_TRUE(client->set_session(session));
  client->set_token_renewal([](const control::ControlClient&,
                               control::LoginSession& s) -> std::expected<void, std::string> {
    // Changed before the failure is reported: the half-finished token must not reach the stored
    // session, which still holds "t" afterwards.
    s.access_token = "half-done";
    return std::unexpected("登录已失效或被撤销，请重新登录");
  });
  EXPECT_EQ(client->bearer_token().error(), "登录已失效或被撤销，请重新登录");
  EXPECT_EQ((*client->session())->access_token, "t");
}

TEST(BearerToken, BrokenLocksGiveTheirTexts) {
  auto client = control::ControlClient::create("https://classroom.example.com");
  // Counting from time 0 puts the expiry seven hours after the epoch, long past on the real clock,
  // so the next token request has to run the renewal.
  ASSERT_TRUE(client->set_session(control::LoginSession::for_access_token("t", 0)));
  client->set_token_renewal([](const control::ControlClient&,
                               control::LoginSession&) -> std::expected<void, std::string> {
    throw std::runtime_error("renewal crashed");
  });
  // The exception reaches the caller, and the login state counts as broken from then on. Later
  // calls give a text instead of using a session that may be half changed.
  EXPECT_THROW((void)client->bearer_token(), std::runtime_error);
  EXPECT_EQ(client->bearer_token().error(), "登录状态不可用");
  EXPECT_EQ(client->request<Json>("GET", "v1/account").error(), "登录状态不可用");

  auto other = control::ControlClient::create("https://classroom.example.com");
  // This login must be valid on the real clock, otherwise the request would fail over its token
  // and not over the broken lock of the pending requests.
  ASSERT_TRUE(other->set_session(
      control::LoginSession::for_access_token("t", base::system_clock().unix_ms())));
  control::PendingRequestsProbe::break_lock(other->pending());
  EXPECT_EQ(other->request<Json>("POST", "v1/x").error(), "请求状态不可用");
}

TEST(JoinAnswer, VersionsAndIds) {
  EXPECT_EQ(control::answer_version(Json("42")).value(), 42u);
  EXPECT_EQ(control::answer_version(Json("+42")).value(), 42u);
  // This is 2^64 - 1, the largest version that fits; one more is among the refused texts below.
  EXPECT_EQ(control::answer_version(Json("18446744073709551615")).value(),
            std::numeric_limits<std::uint64_t>::max());
  // Versions travel as text. A JSON number counts as a missing field, not as a bad version, so the
  // two errors stay apart.
  EXPECT_EQ(control::answer_version(Json(42)).error(), "测试响应缺少字段");
  EXPECT_EQ(control::answer_version(Json()).error(), "测试响应缺少字段");
  for (const char* bad : {"", "+", "-1", " 1", "18446744073709551616", "4.2"})
    EXPECT_EQ(control::answer_version(Json(bad)).error(), "响应版本无效") << bad;
  EXPECT_TRUE(control::answer_id(Json("5F0C2A8E-3B1D-4C6E-9A7F-2D4B6E8C0A11")));
  EXPECT_TRUE(control::answer_id(Json("{5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11}")));
  EXPECT_EQ(control::answer_id(Json("participant-1")).error(), "响应编号无效");
  EXPECT_EQ(control::answer_text(Json(1)).error(), "测试响应缺少字段");
}

TEST(JoinAnswer, BodyShape) {
  const Json body = control::join_body();
  ASSERT_EQ(body.size(), 3u);
  // The first 12 characters are the opening brace, the quoted key and the colon, which pins
  // deviceId as the first key.
  EXPECT_EQ(base::json::dump(body).substr(0, 12), R"({"deviceId":)");
  EXPECT_TRUE(base::Uuid::parse_canonical(body["deviceId"].get<std::string>()));
  EXPECT_EQ(base::json::dump(body["capabilities"]),
            R"([{"provider":"self","audioTap":false,"screen":false,"video":true,)"
            R"("maxPublishers":2,"maxSubscriptions":2,"protocolVersion":"1.0"}])");
  // Each call makes a new device id, so a caller that needs the same one twice has to keep the
  // body.
  EXPECT_NE(control::join_body()["deviceId"], body["deviceId"]);
}

TEST(ServerClockTest, AdvancesOnlyWhenAnchoredAndSaturates) {
  base::ManualClock clock(0, 5'000);
  control::ServerClock fixed{.anchor_steady_ms = 0, .value = 77, .anchored = false};
  clock.advance_ms(10'000);
  // Without an anchor the value stands still, even though ten seconds have passed.
  EXPECT_EQ(fixed.now_ms(clock), 77u);
  const auto max = std::numeric_limits<std::uint64_t>::max();
  control::ServerClock high{
      .anchor_steady_ms = clock.steady_ms(), .value = max - 500, .anchored = true};
  EXPECT_EQ(high.now_ms(clock), max - 500);
  clock.advance_ms(1'000);
  // Adding 1,000 to max - 500 would wrap round to 499 and send the time back to the start, so the
  // result stops at the maximum.
  EXPECT_EQ(high.now_ms(clock), max);
  // The anchor lies nine seconds ahead of the clock. The elapsed time counts as zero here, where
  // an unsigned difference would become a huge number.
  control::ServerClock future{
      .anchor_steady_ms = clock.steady_ms() + 9'000, .value = 10, .anchored = true};
  EXPECT_EQ(future.now_ms(clock), 10u);
}

}  // namespace
