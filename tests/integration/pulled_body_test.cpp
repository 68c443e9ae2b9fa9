// PUT bodies that the HTTP agent pulls piece by piece, against the local service's echo.
#include <gtest/gtest.h>

#include "core/control/http_agent.hpp"
#include "local_service.hpp"

namespace {

using testing_support::LocalService;

// Sends PUT bodies through the agent from a callback that fills its buffer and returns the bytes
// written, beside a length declared up front: one reader delivers that length exactly, the other
// stops short and must cost only its own request.
TEST(PulledBody, IsSentPieceByPieceWithItsLength) {
  LocalService& service = LocalService::get();
  const std::string text = R"({"numbers":[1,2,3],"note":"pulled in threes"})";
  std::size_t at = 0;
  int reads = 0;
  control::HttpAgent agent({});
  control::HttpRequest request{.method = "PUT", .url = service.origin() + "/v1/_test/echo"};
  request.pulled = control::PulledBody{
      [&](char* into, std::size_t room) {
        ++reads;
        // The smallest of the buffer's room, three bytes and what is left, so the offset stops at
        // the end and the unsigned subtraction can't wrap; a call after that returns 0.
        const std::size_t n = std::min({room, std::size_t{3}, text.size() - at});
        std::copy_n(text.data() + at, n, into);
        at += n;
        return n;
      },
      text.size()};
  auto answer = agent.send(request, 1 << 16);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 201);
  const auto echoed = nlohmann::ordered_json::parse(answer->body);
  EXPECT_EQ(echoed["method"], "PUT");
  EXPECT_EQ(echoed["body"].dump(), text);
  // The 45 bytes at three a call need at least 15 reads; more are allowed, such as a last one that
  // returns 0.
  EXPECT_GE(reads, static_cast<int>(text.size() / 3));
}

TEST(PulledBody, AReaderThatEndsEarlyGetsNoAnswer) {
  LocalService& service = LocalService::get();
  control::HttpAgent agent({});
  control::HttpRequest request{.method = "PUT", .url = service.origin() + "/v1/_test/echo"};
  int calls = 0;
  request.pulled = control::PulledBody{[&](char* into, std::size_t room) -> std::size_t {
                                         if (calls++ > 0) return 0;  // 10 of the 100 bytes
                                         std::fill_n(into, std::min<std::size_t>(room, 10), 'x');
                                         return std::min<std::size_t>(room, 10);
                                       },
                                       100};
  EXPECT_FALSE(agent.send(request, 1 << 16));
  // The agent's handle is fine for the next request.
  auto next = agent.send({.method = "GET", .url = service.origin() + "/v1/_test/echo"}, 1 << 16);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

}  // namespace
