// Requests whose framing two HTTP readers could read apart, or that name another host: each is
// answered once, the connection closes when the request may hold bytes the service did not
// read, a request behind it on the same connection is served only when it is safe to, and
// nothing smuggled in a body is ever served.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <httplib.h>

#include "local_service.hpp"
#include "raw_http.hpp"

using testing_support::Json;
using testing_support::LocalService;
using testing_support::RawConnection;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswerTime = 8s;

// A request hidden in a body: served, it would show in the request log under this path.
const std::string kSmuggledPath = "/v1/_test/echo/smuggled";
const std::string kSmuggled = "GET " + kSmuggledPath + " HTTP/1.1\r\nHost: {host}\r\n\r\n";
// What follows every case on its connection; served only when the connection stays open.
const std::string kNext =
    "GET /v1/_test/echo/next HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n";

struct FramingCase {
  std::string name;
  std::string bytes;  // "{host}" is 127.0.0.1:PORT, "{port}" PORT, "{bearer}" a teacher's token
  int status;
  bool closes;             // the request after it is not served
  std::string contains{};  // the first answer holds this text
};

void PrintTo(const FramingCase& c, std::ostream* out) {
  *out << c.name;
}

std::string filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& marks) {
  for (const auto& [mark, value] : marks)
    for (auto at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  return text;
}

std::string get(const std::string& target, const std::string& fields = "Host: {host}\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + fields + "\r\n";
}

std::string with_nul(std::string text, char replaced = '@') {
  for (char& c : text)
    if (c == replaced) c = '\0';
  return text;
}

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

std::string post(const std::string& target, const std::string& body) {
  return "POST " + target +
         " HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::vector<FramingCase> framing_cases() {
  const std::string courses = "/v1/tenants/5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11/courses";
  const std::string signed_in = "Host: {host}\r\nAuthorization: Bearer {bearer}\r\n";
  return {
      {"plain_request_is_served", get("/v1/_test/echo"), 200, false},
      {"localhost_with_the_port", get("/v1/_test/echo", "Host: localhost:{port}\r\n"), 200, false},
      {"bare_lf_hides_a_content_length",
       "POST /v1/_test/echo HTTP/1.1\r\nHost: {host}\r\nX-A: a\nContent-Length: " +
           std::to_string(kSmuggled.size()) + "\r\n\r\n" + kSmuggled,
       400, true},
      {"bare_lf_ends_the_request_line", "GET /v1/_test/echo HTTP/1.1\nHost: {host}\r\n\r\n", 400,
       true},
      {"nul_in_the_target", with_nul(get("/v1/_test/echo@x")), 400, true},
      {"nul_in_a_field_value", with_nul(get("/v1/_test/echo", "Host: {host}\r\nX-A: a@b\r\n")), 400,
       true},
      {"lone_cr_in_a_field_value", get("/v1/_test/echo", "Host: {host}\r\nX-A: a\rb\r\n"), 400,
       true},
      {"cr_in_the_target", get("/v1/_test/echo\rx"), 400, true},
      {"folded_field_line", get("/v1/_test/echo", "Host: {host}\r\nX-A: a\r\n b\r\n"), 400, true},
      {"no_host", get("/v1/_test/echo", ""), 400, true},
      {"two_hosts", get("/v1/_test/echo", "Host: {host}\r\nHost: {host}\r\n"), 400, true},
      {"foreign_host", get("/v1/auth/config", "Host: evil.example\r\n"), 421, true},
      {"foreign_host_with_our_port", get("/v1/auth/config", "Host: evil.example:{port}\r\n"), 421,
       true},
      {"loopback_without_the_port", get("/v1/auth/config", "Host: 127.0.0.1\r\n"), 421, true},
      {"loopback_with_another_port", get("/v1/auth/config", "Host: 127.0.0.1:1\r\n"), 421, true},
      {"chunked_put_to_the_file_store",
       "PUT /store/recordings/r1/1 HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: chunked\r\n\r\n" +
           [] {
             char size[16];
             std::snprintf(size, sizeof size, "%zx", kSmuggled.size());
             return std::string(size);
           }() +
           "\r\n" + kSmuggled + "\r\n0\r\n\r\n",
       411, true},
      {"part_number_past_64_bits",
       "PUT /store/recordings/r1/99999999999999999999999 HTTP/1.1\r\nHost: {host}\r\n"
       "Content-Length: 0\r\n\r\n",
       400, false},
      {"json_64_deep_is_read", post("/v1/_test/echo", nested(64)), 201, false, "\"body\":[[[["},
      {"json_65_deep_is_not", post("/v1/_test/echo", nested(65)), 201, false, "\"body\":null"},
      {"negative_cursor", get(courses + "?cursor=after%20-1", signed_in), 400, false},
      {"cursor_with_a_sign", get(courses + "?cursor=after%20%2B1", signed_in), 400, false},
      {"cursor_handed_out", get(courses + "?cursor=after%201", signed_in), 200, false},
  };
}

class FramingTest : public ::testing::TestWithParam<FramingCase> {
 protected:
  static void SetUpTestSuite() {
    service = new LocalService(std::vector<std::string>{});
    bearer = service->dev_token("teacher");
    ASSERT_FALSE(bearer.empty());
  }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  static std::string fill(const std::string& text) {
    const std::string port = std::to_string(service->port());
    return filled(text, {{"{host}", "127.0.0.1:" + port}, {"{port}", port}, {"{bearer}", bearer}});
  }

  static LocalService* service;
  static std::string bearer;
};

LocalService* FramingTest::service = nullptr;
std::string FramingTest::bearer;

TEST_P(FramingTest, IsAnsweredOnceAndNothingHiddenIsServed) {
  const FramingCase& c = GetParam();
  RawConnection connection(service->port());
  connection.send(fill(c.bytes + kNext));
  const std::string answer = connection.read_answer(kAnswerTime);
  EXPECT_EQ(testing_support::status_of(answer), c.status) << answer.substr(0, 300);
  if (!c.contains.empty()) {
    EXPECT_NE(answer.find(c.contains), std::string::npos) << answer;
  }
  // Whatever else reaches the wire before the service closes the connection.
  const std::string rest = connection.read_until_closed(kAnswerTime);
  if (c.closes) {
    EXPECT_EQ(testing_support::header_of(answer, "Connection"), "close");
    EXPECT_EQ(rest, "");
  } else {
    EXPECT_EQ(testing_support::status_lines(rest), 1u) << rest.substr(0, 300);
    EXPECT_EQ(testing_support::status_of(rest), 200) << rest.substr(0, 300);
  }
  EXPECT_TRUE(service->requests_to(kSmuggledPath).empty());
  // A fresh connection is served as before.
  httplib::Client client("127.0.0.1", service->port());
  auto config = client.Get("/v1/auth/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Service, FramingTest, ::testing::ValuesIn(framing_cases()),
                         [](const auto& test) { return test.param.name; });

// Addresses the service hands out are its own, whatever name the request reached it by.
TEST(ServiceAddresses, AreBuiltFromTheBoundAddressNotTheHostField) {
  LocalService& service = LocalService::get();
  RawConnection connection(service.port());
  connection.send("GET /v1/auth/config HTTP/1.1\r\nHost: LOCALHOST:" +
                  std::to_string(service.port()) + "\r\nConnection: close\r\n\r\n");
  const std::string answer = connection.read_until_closed(kAnswerTime);
  ASSERT_EQ(testing_support::status_of(answer), 200) << answer;
  const Json config = Json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  EXPECT_EQ(config["issuer"], service.origin() + "/oidc");
}

}  // namespace
