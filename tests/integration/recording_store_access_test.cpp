// Who may put a class recording into the store: only the class's teacher registers one, a part
// is taken only with its registration's upload token (refused on the head, before its body), and
// slow part bodies are capped per recording and in all while the service answers everyone else.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "core/base/digest.hpp"
#include "local_service.hpp"
#include "raw_http.hpp"

using testing_support::Json;
using testing_support::LocalService;
using testing_support::RawConnection;
using testing_support::status_of;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswerTime = 20s;
constexpr std::size_t kPerRecording = 4;  // the store's cap of parts under way for one recording
constexpr std::size_t kInAll = 64;        // and in all

class RecordingStoreAccess : public ::testing::Test {
 protected:
  std::string recordings_path() const {
    return "/v1/tenants/" + service.tenant() + "/sessions/c1/recordings";
  }
  httplib::Result register_as(const std::string& role, const std::string& id) {
    const Json body{{"recordingId", id},
                    {"bytes", 3 * 1024},
                    {"startedAt", nullptr},
                    {"endedAt", "2025-03-01T08:45:00+00:00"}};
    return client.Post(recordings_path(), {{"Authorization", "Bearer " + service.dev_token(role)}},
                       body.dump(), "application/json");
  }
  // The path and query of the first part's address in a teacher's registration.
  std::string first_part_target(const std::string& id) {
    auto answer = register_as("teacher", id);
    if (!answer || answer->status != 200) return {};
    const std::string url = Json::parse(answer->body)["parts"][0]["url"];
    return url.substr(service.origin().size());
  }
  // A PUT head of `length` bytes asking to continue: "100 Continue" when the store takes it.
  std::string put_head(const std::string& target, std::size_t length) const {
    return "PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nExpect: 100-continue\r\n\r\n";
  }

  LocalService service{std::vector<std::string>{}};
  httplib::Client client{"127.0.0.1", service.port()};
};

TEST_F(RecordingStoreAccess, OnlyTheTeacherRegistersAndAsksForPartAddresses) {
  auto refused = register_as("student", "r-student");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403) << refused->body;
  EXPECT_FALSE(service.recordings()["recordings"].contains("r-student"));
  auto parts = client.Post(recordings_path() + "/r-student/parts",
                           {{"Authorization", "Bearer " + service.dev_token("student")}},
                           Json{{"numbers", {1}}}.dump(), "application/json");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->status, 403);

  auto taken = register_as("teacher", "r-teacher");
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->status, 200) << taken->body;
  EXPECT_TRUE(service.recordings()["recordings"].contains("r-teacher"));
}

// Each case is a head alone: an answer can only come before the body.
TEST_F(RecordingStoreAccess, APartWithoutItsRegistrationsTokenIsRefusedOnItsHead) {
  const std::string target = first_part_target("r1");
  ASSERT_NE(target.find("?token="), std::string::npos) << target;
  const std::string other = first_part_target("r2");
  const std::string path = target.substr(0, target.find('?'));
  const std::string other_token = other.substr(other.find('?'));
  for (const std::string& wrong :
       {path, path + "?token=", path + "?token=x" + target.substr(target.find('=') + 1),
        path + other_token}) {
    RawConnection connection(service.port());
    connection.send(put_head(wrong, 32 * 1024 * 1024));
    const std::string answer = connection.read_answer(kAnswerTime);
    EXPECT_EQ(status_of(answer), 403) << wrong << "\n" << answer;
    EXPECT_TRUE(connection.closed_by_peer(kAnswerTime)) << wrong;
  }
  // The token is not kept in the request log.
  for (const Json& request : service.requests_to(path))
    EXPECT_EQ(request["target"].get<std::string>().find("token"), std::string::npos);

  // With its token the part is taken and kept by its hash.
  const std::string bytes(1024, 'p');
  auto put = client.Put(target, bytes, "application/octet-stream");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200) << put->body;
  EXPECT_EQ(service.recordings()["recordings"]["r1"]["parts"]["1"]["sha256"],
            base::hex_lower(base::sha256(bytes)));
  EXPECT_TRUE(service.recordings()["recordings"]["r2"]["parts"].empty());
}

// Slow part bodies, a byte at a time: past the caps the store refuses at once, while a normal
// request is answered throughout, and a slow part that ends is stored whole.
TEST_F(RecordingStoreAccess, SlowPartsAreCappedAndHoldUpNoOne) {
  constexpr std::size_t kRecordings = kInAll / kPerRecording + 1;
  std::vector<std::string> targets;
  for (std::size_t r = 0; r < kRecordings; ++r) {
    targets.push_back(first_part_target("slow-" + std::to_string(r)));
    ASSERT_FALSE(targets.back().empty());
  }
  constexpr std::size_t kLength = 64;
  std::vector<std::unique_ptr<RawConnection>> slow;
  std::size_t continued = 0, refused = 0;
  for (std::size_t r = 0; r < kRecordings; ++r) {
    for (std::size_t i = 0; i <= kPerRecording; ++i) {
      auto connection = std::make_unique<RawConnection>(service.port());
      connection->send(put_head(targets[r], kLength));
      const int status = status_of(connection->read_answer(kAnswerTime));
      if (status == 100) {
        ++continued;
        connection->send("b");
        slow.push_back(std::move(connection));
      } else {
        EXPECT_EQ(status, 503) << r << " " << i;
        ++refused;
      }
    }
  }
  EXPECT_EQ(continued, kInAll);
  EXPECT_EQ(refused, kRecordings * (kPerRecording + 1) - kInAll);

  const std::string request =
      "GET /v1/auth/config HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
      "\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 20; ++i) {
    RawConnection connection(service.port());
    connection.send(request);
    ASSERT_EQ(status_of(connection.read_answer(kAnswerTime)), 200) << i;
    for (auto& s : slow) s->send("b");
  }

  // The first slow part ends: it is stored, and its place is free again.
  slow.front()->send(std::string(kLength - 21, 'b'));
  EXPECT_EQ(status_of(slow.front()->read_answer(kAnswerTime)), 200);
  const std::string expected = std::string(kLength, 'b');
  EXPECT_EQ(service.recordings()["recordings"]["slow-0"]["parts"]["1"]["sha256"],
            base::hex_lower(base::sha256(expected)));
  slow.erase(slow.begin());
  RawConnection again(service.port());
  again.send(put_head(targets[0], kLength));
  EXPECT_EQ(status_of(again.read_answer(kAnswerTime)), 100);
}

}  // namespace
