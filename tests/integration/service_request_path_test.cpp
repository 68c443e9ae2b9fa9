// The service's request path: handlers that never block answer on their connection's thread,
// the others (and any answer a fault switch delays) on a worker. Either way a connection's
// pipelined requests are answered in the order sent, an answer is the same wherever it was
// made, and a handler that waits holds up no other connection.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "local_service.hpp"
#include "raw_http.hpp"

using testing_support::Json;
using testing_support::LocalService;
using testing_support::RawConnection;
using testing_support::status_of;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswerTime = 20s;

std::string host(const LocalService& service) {
  return "Host: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
}

std::string request(const LocalService& service, const std::string& method,
                    const std::string& target, const std::string& body = {},
                    const std::string& fields = {}) {
  std::string text = method + " " + target + " HTTP/1.1\r\n" + host(service) + fields;
  if (!body.empty())
    text +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

std::string body_of(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string login(const LocalService& service, const std::string& role) {
  return request(service, "POST", "/dev/login", Json{{"role", role}}.dump());
}

// The user id a sign-in as `role` answers with.
std::string user_of(const LocalService& service, const std::string& role) {
  RawConnection connection(service.port());
  connection.send(login(service, role));
  return Json::parse(body_of(connection.read_answer(kAnswerTime)))["userId"].get<std::string>();
}

// The whole answer to one request sent on a connection of its own that it closes.
std::string wire_answer(const LocalService& service, const std::string& bytes) {
  RawConnection connection(service.port());
  connection.send(bytes);
  return connection.read_until_closed(kAnswerTime);
}

struct PathCase {
  std::string name;
  std::string method;
  std::string target;
  Json fault;  // the switch for the path besides the delay that sends the answer to a worker
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.name;
}

class InPlaceRoute : public testing::TestWithParam<PathCase> {
 protected:
  static void SetUpTestSuite() {
    service_ = std::make_unique<LocalService>(std::vector<std::string>{});
  }
  static void TearDownTestSuite() { service_.reset(); }
  static std::unique_ptr<LocalService> service_;
};
std::unique_ptr<LocalService> InPlaceRoute::service_;

}  // namespace

TEST(RequestPath, PipelinedRequestsAreAnsweredInTheOrderSent) {
  LocalService service(std::vector<std::string>{});
  const std::string teacher = user_of(service, "teacher");
  const std::string student = user_of(service, "student");
  ASSERT_NE(teacher, student);
  // The first answer waits on a worker; everything behind it, made in place or on a worker,
  // must still come after it.
  service.set_fault({{"path", "/v1/auth/config"}, {"delayMs", 400}, {"times", 1}});
  struct Step {
    std::string bytes;
    int status;
    std::string holds;
  };
  std::vector<Step> steps;
  for (int round = 0; round < 3; ++round) {
    steps.push_back({request(service, "GET", "/v1/auth/config"), 200, "\"clientId\""});
    steps.push_back(
        {request(service, "GET", "/nowhere/" + std::to_string(round)), 404, "接口不存在"});
    steps.push_back({login(service, "teacher"), 200, teacher});
    steps.push_back({request(service, "GET", "/oidc/.well-known/openid-configuration"), 200,
                     "\"token_endpoint\""});
    steps.push_back({login(service, "student"), 200, student});
    steps.push_back({request(service, "DELETE", "/nowhere"), 404, "接口不存在"});
  }
  std::string all;
  for (const auto& step : steps) all += step.bytes;
  RawConnection connection(service.port());
  ASSERT_TRUE(connection.send(all));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string answer = connection.read_answer(kAnswerTime);
    EXPECT_EQ(status_of(answer), steps[i].status) << "answer " << i << ": " << answer;
    EXPECT_NE(answer.find(steps[i].holds), std::string::npos) << "answer " << i << ": " << answer;
  }
  // The log has them in the same order.
  std::vector<std::string> logged;
  for (const auto& entry : service.requests())
    if (!entry["path"].get<std::string>().starts_with("/_control")) logged.push_back(entry["path"]);
  ASSERT_GE(logged.size(), steps.size());
  const std::vector<std::string> tail(logged.end() - static_cast<std::ptrdiff_t>(steps.size()),
                                      logged.end());
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_NE(steps[i].bytes.find(" " + tail[i] + " "), std::string::npos) << i << ": " << tail[i];
}

TEST_P(InPlaceRoute, AnswersAsOnAWorker) {
  LocalService& service = *service_;
  const PathCase& c = GetParam();
  const std::string path = c.target.substr(0, c.target.find('?'));
  const std::string bytes = request(service, c.method, c.target, {}, "Connection: close\r\n");
  service.clear_faults();
  if (!c.fault.is_null()) {
    Json fault = c.fault;
    fault["path"] = path;
    service.set_fault(fault);
  }
  const std::string here = wire_answer(service, bytes);
  Json delayed = c.fault.is_null() ? Json::object() : c.fault;
  delayed["path"] = path;
  delayed["delayMs"] = 1;
  service.set_fault(delayed);
  const std::string on_worker = wire_answer(service, bytes);
  service.clear_faults();
  EXPECT_EQ(here, on_worker);
  if (c.fault.is_object() && c.fault.value("drop", false))
    EXPECT_EQ(here, "");
  else
    EXPECT_NE(status_of(here), 0) << here;
}

INSTANTIATE_TEST_SUITE_P(
    Service, InPlaceRoute,
    testing::Values(
        PathCase{"sign_in_configuration", "GET", "/v1/auth/config", nullptr},
        PathCase{"sign_in_configuration_head", "HEAD", "/v1/auth/config", nullptr},
        PathCase{"sign_in_configuration_query", "GET", "/v1/auth/config?x=1", nullptr},
        PathCase{"discovery", "GET", "/oidc/.well-known/openid-configuration", nullptr},
        PathCase{"unknown_get", "GET", "/v1/nowhere", nullptr},
        PathCase{"unknown_head", "HEAD", "/v1/nowhere", nullptr},
        PathCase{"unknown_post", "POST", "/v1/nowhere", nullptr},
        PathCase{"unknown_put", "PUT", "/nowhere/at/all", nullptr},
        PathCase{"unknown_delete", "DELETE", "/v1/nowhere", nullptr},
        PathCase{"switch_answer", "GET", "/v1/auth/config", {{"status", 503}, {"bodies", {"{}"}}}},
        PathCase{"switch_redirect", "GET", "/v1/nowhere", {{"redirect", "/v1/auth/config"}}},
        PathCase{"switch_chunked", "GET", "/v1/auth/config", {{"chunked", true}}},
        PathCase{"switch_drop", "GET", "/v1/auth/config", {{"drop", true}}},
        PathCase{"switch_drop_unknown", "POST", "/v1/nowhere", {{"drop", true}}}),
    [](const testing::TestParamInfo<PathCase>& param) { return param.param.name; });

TEST(RequestPath, AHandlerThatWaitsHoldsUpNoOtherConnection) {
  LocalService service(std::vector<std::string>{});
  // An in-place route (the unknown path's) whose answer a switch delays: long enough that every
  // other answer below is in long before it, on a loaded machine too.
  const std::string slow = "/v1/waiting-here";
  service.set_fault({{"path", slow}, {"delayMs", 8000}, {"times", 1}});
  RawConnection waiting(service.port());
  ASSERT_TRUE(waiting.send(request(service, "GET", slow)));
  for (int i = 0; i < 2000 && service.requests_to(slow).empty(); ++i)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(service.requests_to(slow).size(), 1u);
  // Connections are spread over the connection threads in turn: these reach every one of them,
  // the waiting connection's among them.
  std::vector<std::unique_ptr<RawConnection>> others;
  for (int i = 0; i < 16; ++i) {
    others.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(others.back()->send(request(service, "GET", "/v1/auth/config") +
                                    request(service, "GET", "/v1/nowhere") +
                                    login(service, i % 2 ? "teacher" : "student")));
  }
  for (auto& other : others) {
    EXPECT_EQ(status_of(other->read_answer(kAnswerTime)), 200);
    EXPECT_EQ(status_of(other->read_answer(kAnswerTime)), 404);
    EXPECT_EQ(status_of(other->read_answer(kAnswerTime)), 200);
  }
  // The delayed answer was not what they waited for: it is still to come, and comes whole.
  EXPECT_EQ(waiting.read_answer(0ms), "");
  const std::string late = waiting.read_answer(kAnswerTime);
  EXPECT_EQ(status_of(late), 404);
  EXPECT_NE(late.find("接口不存在"), std::string::npos);
}
