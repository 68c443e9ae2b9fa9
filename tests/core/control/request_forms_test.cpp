// The named forms of the client's one request builder, and which token renewal it uses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/control/control_client.hpp"

using control::ControlClient;
using control::HttpRequest;
using control::Json;

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Tests compare header values as whole strings, so a change to the charset part, its case or the
// space after the semicolon shows up as a failure.
constexpr std::string_view kJson = "application/json; charset=utf-8";

// Dereferences the parse result without a check, so pass it literals known to parse.
control::Url url(const char* text) {
  return *control::Url::parse(text);
}

// Builds a client that already holds the access token "t". The session is stamped with the same
// clock the client is given, so a test that advances a manual clock ages the token by exactly that
// much. With a null clock the system clock supplies the stamp.
ControlClient signed_in_client(const base::Clock* clock = nullptr) {
  auto client =
      ControlClient::create("https://classroom.example.com", {.agent = {}, .clock = clock});
  const std::int64_t now = clock ? clock->unix_ms() : base::system_clock().unix_ms();
  EXPECT_TRUE(client->set_session(control::LoginSession::for_access_token("t", now)));
  return std::move(*client);
}

// The body argument picks the method: std::nullopt gives a GET without a Content-Type, and a body
// gives a POST. The service form sends JSON, the provider form sends its text unchanged as a
// URL-encoded form, and with_token is the one form here that adds Authorization.
TEST(RequestForms, AnonymousTokenAndIdentityProviderForms) {
  struct Case {
    const char* name;
    HttpRequest request;
    const char* method;
    Headers headers;
    std::optional<std::string> body;
  };
  const auto service = url("https://classroom.example.com/v1/auth/config");
  const auto provider = url("https://id.example.com/token");
  const Case cases[] = {
      {"anonymous get", ControlClient::anonymous(service, std::nullopt), "GET", {}, std::nullopt},
      {"anonymous post",
       ControlClient::anonymous(service, Json{{"a", 1}}),
       "POST",
       {{"Content-Type", std::string(kJson)}},
       R"({"a":1})"},
      {"with token",
       ControlClient::with_token(service, "abc"),
       "GET",
       {{"Authorization", "Bearer abc"}},
       std::nullopt},
      {"provider get",
       ControlClient::identity_provider(provider, std::nullopt),
       "GET",
       {},
       std::nullopt},
      {"provider form",
       ControlClient::identity_provider(provider, "a=1&b=2"),
       "POST",
       {{"Content-Type", "application/x-www-form-urlencoded"}},
       "a=1&b=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request.method, c.method);
    EXPECT_EQ(c.request.headers, c.headers);
    EXPECT_EQ(c.request.body, c.body);
  }
  EXPECT_EQ(cases[0].request.url, "https://classroom.example.com/v1/auth/config");
  EXPECT_EQ(cases[3].request.url, "https://id.example.com/token");
}

// Headers are compared by position, so their order is part of what is checked: Authorization, then
// Idempotency-Key when there is one, then Content-Type.
TEST(RequestForms, SignedInWritesCarryTheirKeyUnlessTheFormHasNone) {
  const ControlClient client = signed_in_client();
  auto keyed = client.signed_in("POST", "v1/x", Json{{"a", 1}});
  ASSERT_TRUE(keyed);
  EXPECT_TRUE(keyed->keyed);
  ASSERT_EQ(keyed->request.headers.size(), 3u);
  EXPECT_EQ(keyed->request.headers[0],
            (std::pair<std::string, std::string>("Authorization", "Bearer t")));
  // Just the header's name is compared, since the test does not set the key's value.
  EXPECT_EQ(keyed->request.headers[1].first, "Idempotency-Key");
  EXPECT_EQ(keyed->request.headers[2],
            (std::pair<std::string, std::string>("Content-Type", std::string(kJson))));
  EXPECT_EQ(keyed->request.body, R"({"a":1})");
  // A keyed write is entered in pending() as soon as it is built; nothing has been sent here. The
  // later count, still 1, shows that Keys::none adds no entry.
  EXPECT_EQ(client.pending().size(), 1u);

  auto unkeyed = client.signed_in("POST", "v1/y", std::nullopt, ControlClient::Keys::none);
  ASSERT_TRUE(unkeyed);
  EXPECT_FALSE(unkeyed->keyed);
  EXPECT_EQ(unkeyed->request.headers,
            (Headers{{"Authorization", "Bearer t"}, {"Content-Type", std::string(kJson)}}));
  // A POST built without a body still carries an empty JSON object, which is why Content-Type is
  // present too.
  EXPECT_EQ(unkeyed->request.body, "{}");
  EXPECT_EQ(client.pending().size(), 1u);

  // A GET drops the JSON it is handed: no body, no Content-Type and no key.
  auto read = client.signed_in("GET", "v1/z", Json{{"ignored", true}});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->request.headers, (Headers{{"Authorization", "Bearer t"}}));
  EXPECT_FALSE(read->request.body);
  EXPECT_EQ(read->request.url, "https://classroom.example.com/v1/z");
}

// Both v1/ and asset-api/v1/ are accepted as path starts, while v2/ and a ".." segment are
// refused. DELETE fails on the method although its path is valid.
TEST(RequestForms, SignedInPathAndMethodRules) {
  const ControlClient client = signed_in_client();
  EXPECT_EQ(client.signed_in("GET", "v2/x", std::nullopt).error(), "请求路径无效");
  EXPECT_EQ(client.signed_in("GET", "v1/a/../b", std::nullopt).error(), "请求路径无效");
  EXPECT_EQ(client.signed_in("DELETE", "v1/x", std::nullopt).error(), "请求方法无效");
  EXPECT_TRUE(client.signed_in("PUT", "asset-api/v1/x", Json::object()));
}

TEST(TokenRenewal, TheSignInsRenewalServesUnlessReplaced) {
  base::ManualClock clock(1'700'000'000'000, 0);
  const ControlClient client = signed_in_client(&clock);
  // 25,200,000 ms is seven hours, by which time the token counts as expired. With no renewal
  // registered, bearer_token() reports that instead of returning the old token.
  clock.advance_ms(25'200'000);
  EXPECT_EQ(client.bearer_token().error(), "登录已过期，请重新登录");

  int sign_in_renewals = 0;
  // The renewal edits the session in place, and bearer_token() then returns the new token from it.
  client.use_sign_in_renewal(
      [&](const ControlClient&, control::LoginSession& s) -> std::expected<void, std::string> {
        ++sign_in_renewals;
        s.access_token = "renewed";
        s.expires_at_ms = clock.unix_ms() + 3'600'000;
        return {};
      });
  EXPECT_EQ(client.bearer_token().value(), "renewed");
  EXPECT_EQ(sign_in_renewals, 1);

  // This lands exactly on the renewed expires_at_ms, which already counts as expired.
  clock.advance_ms(3'600'000);
  // An empty renewal replaces the sign-in's one and does not fall back to it: the token stays
  // expired and the count stays at 1.
  client.set_token_renewal({});
  EXPECT_EQ(client.bearer_token().error(), "登录已过期，请重新登录");
  EXPECT_EQ(sign_in_renewals, 1);
}

}  // namespace
