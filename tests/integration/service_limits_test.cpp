// The local classroom service as a hostile peer meets it: every request held to its limits and
// refused before it changes anything, idle connections that cannot starve the others, test
// controls only with the test option and its token, and a request log without secrets.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <httplib.h>

#include "local_service.hpp"
#include "raw_http.hpp"

using testing_support::Json;
using testing_support::LocalService;
using testing_support::RawConnection;
using namespace std::chrono_literals;

namespace {

// How long a test waits for an answer before it counts as none: far beyond what any answer
// takes, so that a loaded machine never decides a case.
constexpr auto kAnswerTime = 5s;
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory and quarantine of freed blocks add a fixed overhead to the
// service's resident size; the release build keeps the real bound.
constexpr double kMemoryBoundMib = 150;
#else
constexpr double kMemoryBoundMib = 100;
#endif

std::string request(const std::string& method, const std::string& target,
                    const std::string& headers = "", const std::string& body = "") {
  return method + " " + target + " HTTP/1.1\r\nHost: {host}\r\n" + headers +
         "Connection: close\r\n\r\n" + body;
}

std::string json_post(const std::string& target, const std::string& body,
                      const std::string& headers = "") {
  return request("POST", target,
                 headers + "Content-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n",
                 body);
}

struct HostileCase {
  std::string name;
  std::string bytes;  // the whole request as sent; "{token}" stands for the test token
  int status;
  std::string allow = {};  // the Allow header a 405 must carry
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

std::string with_token(std::string text, const std::string& token, int port) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{token}", token},
                                    {"{host}", "127.0.0.1:" + std::to_string(port)}})
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.replace(at, mark.size(), value);
  return text;
}

const std::string kToken = "X-Test-Token: {token}\r\n";

std::vector<HostileCase> hostile_cases() {
  return {
      {"huge_studio", json_post("/_control/studio", R"({"count":1000000000000})", kToken), 400},
      {"negative_page_size", json_post("/_control/studio", R"({"count":5,"pageSize":-1})", kToken),
       400},
      {"studio_count_as_text", json_post("/_control/studio", R"({"count":"many"})", kToken), 400},
      {"evil_sign_in_mode", json_post("/_control/sign-in", R"({"mode":"evil"})", kToken), 400},
      {"client_id_with_evil_mode",
       json_post("/_control/sign-in", R"({"clientId":"stolen","mode":"evil"})", kToken), 400},
      {"client_id_with_bad_lifetime",
       json_post("/_control/sign-in", R"({"clientId":"stolen","emailExpiresIn":-5})", kToken), 400},
      {"endless_fault_delay",
       json_post("/_control/faults", R"({"path":"/v1/auth/config","delayMs":999999999})", kToken),
       400},
      {"huge_fault_body",
       json_post("/_control/faults", R"({"path":"/v1/auth/config","bodySize":100000000000})",
                 kToken),
       400},
      {"body_of_256_mib_announced",
       request("POST", "/dev/login",
               "Content-Type: application/json\r\nContent-Length: 268435456\r\n"),
       413},
      {"control_body_over_its_limit",
       request("POST", "/_control/faults",
               kToken + "Content-Type: application/json\r\nContent-Length: 2000000\r\n"),
       413},
      {"chunked_body_over_the_limit",
       request("POST", "/dev/login",
               "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n",
               "20000\r\n" + std::string(0x20000, ' ') + "\r\n0\r\n\r\n"),
       413},
      {"deeply_nested_body", json_post("/dev/login", std::string(10000, '[')), 400},
      {"negative_content_length", request("POST", "/dev/login", "Content-Length: -1\r\n"), 400},
      {"two_content_lengths",
       request("POST", "/dev/login", "Content-Length: 2\r\nContent-Length: 3\r\n", "{}"), 400},
      {"length_and_chunked",
       request("POST", "/dev/login", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", "{}"),
       400},
      {"unknown_transfer_coding",
       request("POST", "/dev/login", "Transfer-Encoding: gzip\r\n", "{}"), 400},
      {"header_of_100_kb",
       request("GET", "/v1/auth/config", "X-Pad: " + std::string(100000, 'a') + "\r\n"), 431},
      {"request_line_of_10_kb", request("GET", "/v1/" + std::string(10000, 'a')), 414},
      {"garbage_request_line", "GARBAGE\r\n\r\n", 400},
      {"header_line_without_name", request("GET", "/v1/auth/config", ": nameless\r\n"), 400},
      {"wrong_method_on_a_known_path", request("DELETE", "/v1/auth/config"), 405, "GET, HEAD"},
      {"unknown_method", request("PATCH", "/dev/login"), 405, "POST"},
      {"invented_method", request("BREW", "/v1/account"), 405, "GET, HEAD"},
      // Routes are told apart by their plain start before their expression: a path that only
      // starts like a plain route, and one a route with a pattern takes.
      {"wrong_method_past_a_plain_route", request("DELETE", "/v1/account/bootstrap"), 405, "POST"},
      {"wrong_method_on_a_pattern_route", request("DELETE", "/v1/tenants/any/courses"), 405,
       "GET, HEAD, POST"},
      {"control_without_token", json_post("/_control/studio", R"({"count":1})"), 403},
      {"control_with_wrong_token",
       json_post("/_control/sign-in", R"({"mode":"email"})", "X-Test-Token: guess\r\n"), 403},
  };
}

// What a refusal must leave as it was: the sign-in configuration and the studio's lists.
struct Snapshot {
  std::string config;
  std::string courses;
  bool operator==(const Snapshot&) const = default;
};

class HostileRequestTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  static void SetUpTestSuite() {
    service = new LocalService(std::vector<std::string>{});
    token = service->dev_token("teacher");
    ASSERT_FALSE(token.empty());
  }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }

  Snapshot snapshot() {
    httplib::Client client("127.0.0.1", service->port());
    client.set_read_timeout(kAnswerTime);
    client.set_connection_timeout(kAnswerTime);
    // The next requests after a refusal are answered, and answered in full.
    auto config = client.Get("/v1/auth/config");
    auto courses = client.Get("/v1/tenants/" + service->tenant() + "/courses",
                              {{"Authorization", "Bearer " + token}});
    EXPECT_TRUE(config && config->status == 200)
        << (config ? config->body : httplib::to_string(config.error()));
    EXPECT_TRUE(courses && courses->status == 200)
        << (courses ? courses->body : httplib::to_string(courses.error()));
    return {config ? config->body : "", courses ? courses->body : ""};
  }

  static LocalService* service;
  static std::string token;
};

LocalService* HostileRequestTest::service = nullptr;
std::string HostileRequestTest::token;

TEST_P(HostileRequestTest, IsRefusedOnceAndChangesNothing) {
  const HostileCase& c = GetParam();
  const Snapshot before = snapshot();
  RawConnection connection(service->port());
  // A peer may stop reading once it has refused; what counts is the answer.
  connection.send(with_token(c.bytes, service->test_token(), service->port()));
  const std::string answer = connection.read_until_closed(kAnswerTime);
  EXPECT_EQ(testing_support::status_of(answer), c.status) << answer.substr(0, 300);
  EXPECT_EQ(testing_support::status_lines(answer), 1u) << answer.substr(0, 300);
  if (!c.allow.empty()) {
    EXPECT_EQ(testing_support::header_of(answer, "Allow"), c.allow);
  }
  EXPECT_LT(testing_support::peak_resident_mib(service->pid()), kMemoryBoundMib);
  EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Service, HostileRequestTest, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& test) { return test.param.name; });

class ServiceTest : public ::testing::Test {
 protected:
  LocalService& service = LocalService::get();
  void SetUp() override { service.reset(); }
};

TEST_F(ServiceTest, ResetTakesNoBodyAndRestoresTheStartingSignIn) {
  service.set_sign_in({{"mode", "email"}, {"clientId", "other"}});
  RawConnection connection(service.port());
  connection.send(
      with_token(request("POST", "/_control/reset", kToken), service.test_token(), service.port()));
  EXPECT_EQ(testing_support::status_of(connection.read_until_closed(kAnswerTime)), 204);
  httplib::Client client("127.0.0.1", service.port());
  auto config = client.Get("/v1/auth/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(Json::parse(config->body)["clientId"], "peluclass-desktop");
  EXPECT_EQ(Json::parse(config->body)["developmentOnly"], true);
}

TEST_F(ServiceTest, KeepsServingRequestsOnOneConnectionAfterAnAnswer) {
  // Pipelined: the second request is already buffered when the first is answered.
  RawConnection connection(service.port());
  const std::string get =
      "GET /v1/auth/config HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
      "\r\n\r\n";
  connection.send(get + get);
  EXPECT_EQ(testing_support::status_of(connection.read_answer(kAnswerTime)), 200);
  EXPECT_EQ(testing_support::status_of(connection.read_answer(kAnswerTime)), 200);
}

TEST_F(ServiceTest, IdleConnectionsDoNotDelayAFreshRequest) {
  // Idle before their first request, and idle after one answered request.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 32; ++i) idle.push_back(std::make_unique<RawConnection>(service.port()));
  for (int i = 0; i < 32; ++i) {
    idle.push_back(std::make_unique<RawConnection>(service.port()));
    idle.back()->send("GET /v1/auth/config HTTP/1.1\r\nHost: 127.0.0.1:" +
                      std::to_string(service.port()) + "\r\n\r\n");
    ASSERT_EQ(testing_support::status_of(idle.back()->read_answer(kAnswerTime)), 200);
  }
  httplib::Client client("127.0.0.1", service.port());
  client.set_read_timeout(kAnswerTime);
  client.set_connection_timeout(kAnswerTime);
  auto answer = client.Get("/v1/auth/config");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  // The fresh request was answered while every idle connection was still held: none had to be
  // dropped (or time out) to free a worker for it, so each answers its own next request.
  for (std::size_t i = 0; i < idle.size(); ++i) {
    idle[i]->send("GET /v1/auth/config HTTP/1.1\r\nHost: 127.0.0.1:" +
                  std::to_string(service.port()) + "\r\n\r\n");
    EXPECT_EQ(testing_support::status_of(idle[i]->read_answer(kAnswerTime)), 200) << i;
  }
}

// More unfinished heads than the service has workers: complete requests that come after them
// wait for a worker but are then read and answered, never closed unread.
TEST(SlowHeads, DoNotStarveCompleteRequests) {
  LocalService service(std::vector<std::string>{});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 540; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.port()));
    slow.back()->send("GET /v1/auth/config HTTP/1.1\r\n" + host);
  }
  std::vector<std::unique_ptr<RawConnection>> complete;
  for (int i = 0; i < 20; ++i) {
    complete.push_back(std::make_unique<RawConnection>(service.port()));
    complete.back()->send("GET /v1/auth/config HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  }
  for (auto& connection : complete)
    EXPECT_EQ(testing_support::status_of(connection->read_answer(30s)), 200);
}

TEST_F(ServiceTest, ClosesAConnectionThatStaysIdle) {
  RawConnection connection(service.port());
  // The idle time is a few seconds; the connection must not be held much longer.
  EXPECT_TRUE(connection.closed_by_peer(10s));
}

TEST(TestControls, AreAbsentWithoutTheTestOption) {
  LocalService plain(std::vector<std::string>{}, false);
  EXPECT_TRUE(plain.test_token().empty());
  httplib::Client client("127.0.0.1", plain.port());
  for (const char* path :
       {"/_control/requests", "/_control/stats", "/_test/email-code", "/v1/_test/echo"}) {
    auto answer = client.Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
  auto studio = client.Post("/_control/studio", R"({"count":1})", "application/json");
  ASSERT_TRUE(studio);
  EXPECT_EQ(studio->status, 404);
  // The product routes are all there.
  auto config = client.Get("/v1/auth/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 200);
}

TEST(TestControls, SignInModeComesFromTheCommandLine) {
  for (const std::string mode : {"development", "oidc", "email"}) {
    LocalService own({"--sign-in", mode});
    httplib::Client client("127.0.0.1", own.port());
    auto config = client.Get("/v1/auth/config");
    ASSERT_TRUE(config) << mode;
    const Json body = Json::parse(config->body);
    EXPECT_EQ(body["developmentOnly"], mode == "development") << mode;
    EXPECT_EQ(body.value("method", std::string()) == "email", mode == "email") << mode;
  }
  EXPECT_THROW(LocalService({"--sign-in", "evil"}), std::runtime_error);
}

// Every secret the sign-in routes see, and where it may not show up again.
TEST_F(ServiceTest, RecordedRequestsCarryNoSecrets) {
  service.set_sign_in({{"mode", "email"}});
  httplib::Client client("127.0.0.1", service.port());
  const std::string email = "secret-check@example.com";
  auto code_answer =
      client.Post("/v1/auth/email/code", Json{{"email", email}}.dump(), "application/json");
  ASSERT_TRUE(code_answer);
  const std::string challenge = Json::parse(code_answer->body)["challenge"];
  const std::string code = Json::parse(client.Get("/_test/email-code")->body)["code"];
  auto verified = client.Post(
      "/v1/auth/email/verify",
      Json{{"email", email}, {"challenge", challenge}, {"code", code}}.dump(), "application/json");
  ASSERT_TRUE(verified);
  ASSERT_EQ(verified->status, 200) << verified->body;
  const Json tokens = Json::parse(verified->body);
  const std::string access = tokens["accessToken"], refresh = tokens["refreshToken"];
  const std::string password = "plum-sample-phrase-secret";
  auto set = client.Post("/v1/auth/email/password/set", {{"Authorization", "Bearer " + access}},
                         Json{{"password", password}}.dump(), "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  client.Post("/v1/auth/email/refresh", Json{{"refreshToken", refresh}}.dump(), "application/json");
  client.Post("/oidc/token",
              "grant_type=refresh_token&client_id=peluclass-desktop&refresh_token=" + refresh +
                  "&code_verifier=" + password,
              "application/x-www-form-urlencoded");

  const std::string log = Json(service.requests()).dump();
  for (const std::string& secret : {code, access, refresh, password})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  for (const auto& r : service.requests_to("/v1/auth/email/password/set"))
    EXPECT_EQ(r["authorization"], LocalService::recorded_bearer(access));
  for (const auto& r : service.requests_to("/v1/auth/email/verify"))
    EXPECT_EQ(Json::parse(std::string(r["body"]))["code"], "[redacted]");
  // What is not secret stays readable.
  for (const auto& r : service.requests_to("/v1/auth/email/code"))
    EXPECT_EQ(r["body"], (Json{{"email", email}}.dump()));
}

TEST_F(ServiceTest, WrongEmailCodesSpendTheChallenge) {
  service.set_sign_in({{"mode", "email"}});
  httplib::Client client("127.0.0.1", service.port());
  const std::string email = "guess@example.com";
  auto code_answer =
      client.Post("/v1/auth/email/code", Json{{"email", email}}.dump(), "application/json");
  ASSERT_TRUE(code_answer);
  const std::string challenge = Json::parse(code_answer->body)["challenge"];
  const std::string code = Json::parse(client.Get("/_test/email-code")->body)["code"];
  const std::string wrong = code == "000000" ? "111111" : "000000";
  const auto verify = [&](const std::string& guess) {
    auto answer =
        client.Post("/v1/auth/email/verify",
                    Json{{"email", email}, {"challenge", challenge}, {"code", guess}}.dump(),
                    "application/json");
    return answer ? answer->status : 0;
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(verify(wrong), 401);
  EXPECT_EQ(verify(code), 401);
}

}  // namespace
