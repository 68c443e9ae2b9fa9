// Answers read while they arrive: the HTTP agent hands a body its consumer takes to the reader as
// the transfer brings it, and a reader that stops early stops the transfer.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/http_agent.hpp"
#include "core/model/wire/codec.hpp"
#include "core/model/wire/front_end.hpp"
#include "local_service.hpp"

using control::ControlClient;
using testing_support::LocalService;

namespace {

const std::string kPath = "/v1/auth/config";

// Takes the bodies the answer reader streams; reads all, or stops after `stop_after` bytes.
class Collect final : public control::BodyConsumer {
 public:
  explicit Collect(std::optional<std::size_t> stop_after = std::nullopt)
      : stop_after_(stop_after) {}
  bool takes(int status, std::optional<std::uint64_t> declared_length) override {
    asked = true;
    this->status = status;
    declared = declared_length;
    return control::streams(declared_length);
  }
  void consume(model::wire::ByteStream& body) override {
    char buffer[4096];
    for (;;) {
      auto got = body.read(buffer);
      if (!got) {
        failed = true;
        return;
      }
      if (*got == 0) return;
      bytes.append(buffer, *got);
      if (stop_after_ && bytes.size() >= *stop_after_) return;
    }
  }

  bool asked = false;
  int status = 0;
  std::optional<std::uint64_t> declared;
  std::string bytes;
  bool failed = false;

 private:
  std::optional<std::size_t> stop_after_;
};

class StreamedAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override { service.reset(); }
  // Asked for the body as it is: compressed, a generated body would declare a few kilobytes.
  control::HttpRequest get() const {
    return {"GET", service.origin() + kPath, {{"Accept-Encoding", "identity"}}, std::nullopt};
  }
  // The connections the requests so far came in on.
  std::vector<int> connections() {
    std::vector<int> ids;
    for (const auto& r : service.requests()) ids.push_back(r["connection"].get<int>());
    return ids;
  }

  LocalService& service = LocalService::get();
  control::HttpAgent agent{control::HttpAgent::Settings{}};
};

struct BodyCase {
  const char* label;
  std::size_t size;
  bool chunked;
  bool streamed;  // without a declared length, or declared above 3 MiB
};

TEST_F(StreamedAnswerTest, SizedAndChunkedBodiesReachTheConsumerWhole) {
  const BodyCase cases[] = {
      {"small sized body", 2000, false, false},
      {"sized body at 3 MiB", 3u << 20, false, false},
      {"sized body above 3 MiB", (3u << 20) + 1, false, true},
      {"small chunked body", 2000, true, true},
      {"large chunked body", 5u << 20, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    service.set_fault({{"path", kPath}, {"bodySize", c.size}, {"chunked", c.chunked}});
    const auto plain = agent.send(get(), 9u << 20);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->body.size(), c.size);
    Collect consumer;
    const auto answer = agent.send(get(), 9u << 20, &consumer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_FALSE(answer->body_failed);
    EXPECT_TRUE(consumer.asked);
    EXPECT_EQ(consumer.status, 200);
    EXPECT_EQ(consumer.declared.has_value(), !c.chunked);
    EXPECT_EQ(answer->consumed, c.streamed);
    EXPECT_FALSE(consumer.failed);
    EXPECT_TRUE((c.streamed ? consumer.bytes : answer->body) == plain->body);
    if (c.streamed) {
      EXPECT_TRUE(answer->body.empty());
    }
  }
}

TEST_F(StreamedAnswerTest, AStreamedBodyPastTheLimitFailsTheStream) {
  service.set_fault({{"path", kPath}, {"bodySize", 2u << 20}, {"chunked", true}});
  Collect consumer;
  const auto answer = agent.send(get(), 1u << 20, &consumer);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->consumed);
  EXPECT_TRUE(answer->body_failed);
  EXPECT_TRUE(consumer.failed);
  EXPECT_LE(consumer.bytes.size(), (1u << 20) + 1);
}

TEST_F(StreamedAnswerTest, AConsumerThatStopsEarlyStopsTheTransfer) {
  // Read to its end, the answer leaves its connection open for the next request.
  service.set_fault({{"path", kPath}, {"bodySize", 8u << 20}, {"chunked", true}});
  Collect whole;
  ASSERT_TRUE(agent.send(get(), 9u << 20, &whole));
  EXPECT_EQ(whole.bytes.size(), 8u << 20);
  Collect stopping(4096);
  const auto stopped = agent.send(get(), 9u << 20, &stopping);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->consumed);
  EXPECT_TRUE(stopped->body_failed);
  EXPECT_LT(stopping.bytes.size(), 1u << 20);
  // The stopped transfer's connection was closed: the next request needs a new one.
  ASSERT_TRUE(agent.send(get(), 9u << 20));
  const auto ids = connections();
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
}

// A record whose "message" is a number: the service's generated bodies refuse it at their first
// member.
struct NumberedMessage : model::wire::Readable<NumberedMessage> {
  std::uint32_t message = 0;
  static const model::wire::Schema& schema() {
    static constexpr model::wire::FieldDesc fields[] = {
        model::wire::required<&NumberedMessage::message>("message"),
    };
    static constexpr model::wire::Schema schema{"struct NumberedMessage", fields};
    return schema;
  }
};

// Through the client: a record refused early in a long chunked body fails the call at once, and
// the transfer does not go on to the body's end.
TEST_F(StreamedAnswerTest, ARecordRefusedMidBodyFailsTheCallAndStopsTheTransfer) {
  auto created = ControlClient::create(service.address());
  ASSERT_TRUE(created) << created.error();
  ASSERT_TRUE(control::dev_login(*created, "teacher"));
  service.set_fault(
      {{"path", "/v1/account"}, {"bodySize", 8u << 20}, {"chunked", true}, {"times", 1}});
  const auto refused = created->request<NumberedMessage>("GET", "v1/account");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "服务返回的数据格式不正确");
  EXPECT_TRUE(created->request<control::Json>("GET", "v1/account"));
  // Connections are numbered from the last reset, before the client made any.
  const auto ids = connections();
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[ids.size() - 3], ids[ids.size() - 2]);  // the sign-in's connection was reused
  EXPECT_NE(ids[ids.size() - 2], ids.back());
}

}  // namespace
