// The transport pump and the worker's frame hand-off, with an in-memory transport.
#include "core/realtime/client/pump.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "core/realtime/client/worker.hpp"
#include "core/realtime/fragments.hpp"

namespace {

using base::json::Json;
using realtime::Frame;
using realtime::TransportState;
using realtime::client::RealtimeInput;

// A transport the test controls: its state, what it has received, and whether it takes frames.
class MemoryTransport final : public realtime::EventTransport {
 public:
  TransportState state() override { return state_; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override { return 910; }
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override {
    // A refusal returns before the frame is recorded, so the pump has to keep its own copy if the
    // frame is to go out later.
    if (refuse) return std::unexpected(realtime::SendError::Busy);
    EXPECT_EQ(kind, realtime::MessageKind::RealtimeEvents);
    EXPECT_TRUE(reliable);
    sent.emplace_back(payload.begin(), payload.end());
    return {};
  }
  // Taking a message removes it from the inbox for good, so the inbox size shows how many the pump
  // took, whether or not they reached the worker's queue.
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind kind) override {
    EXPECT_EQ(kind, realtime::MessageKind::RealtimeEvents);
    if (inbox.empty()) return std::nullopt;
    auto message = std::move(inbox.front());
    inbox.pop_front();
    return message;
  }

  TransportState state_ = TransportState::Connected;
  bool refuse = false;
  std::deque<realtime::RelayMessage> inbox;
  std::vector<Frame> sent;
};

// The kinds of the messages waiting in the queue, oldest first; the queue is emptied.
std::vector<std::size_t> drain(base::Channel<RealtimeInput>& input) {
  std::vector<std::size_t> kinds;
  while (auto m = input.try_receive()) kinds.push_back(m->index());
  return kinds;
}

// Positions of the alternatives in RealtimeInput, as index() gives them. Reordering the
// alternatives would break these numbers without a compile error.
constexpr std::size_t kPacket = 3, kReady = 4, kTick = 5;

// transport_ready holds what the worker was last told. A null transport counts as not ready, so a
// new pump has nothing to report.
TEST(Pump, WithoutATransportTellsOnlyAChangeOfReadiness) {
  base::Channel<RealtimeInput> input(16);
  realtime::client::Pump pump;
  pump.step(input, nullptr, 0);
  EXPECT_TRUE(drain(input).empty());  // the worker already takes it as not ready
  // Setting the flag by hand stands for an earlier report of readiness. Losing the transport then
  // yields exactly one message, with no tick after it.
  pump.transport_ready = true;
  pump.step(input, nullptr, 10);
  EXPECT_EQ(drain(input), std::vector<std::size_t>{kReady});
  EXPECT_FALSE(pump.transport_ready);
}

TEST(Pump, ARefusedReadinessIsOfferedAgain) {
  // With room for one message and a tick already in it, the queue must refuse the readiness
  // report.
  base::Channel<RealtimeInput> input(1);
  ASSERT_TRUE(input.try_send(realtime::client::input::Tick{}));
  MemoryTransport transport;
  realtime::client::Pump pump;
  pump.step(input, &transport, 0);
  // The flag may change only once the queue has accepted the report. Were it set on a refused one,
  // the next step would see no change and the worker would never hear of it.
  EXPECT_FALSE(pump.transport_ready);
  drain(input);
  pump.step(input, &transport, 1);
  EXPECT_TRUE(pump.transport_ready);
}

TEST(Pump, TicksWhenNothingWaitsAndPacesFramesAt130Ms) {
  base::Channel<RealtimeInput> input(64);
  MemoryTransport transport;
  realtime::client::Pump pump;
  // Readiness goes in before the tick, so the worker knows the transport's state when it handles
  // that tick.
  pump.step(input, &transport, 1'000);
  EXPECT_EQ(drain(input), (std::vector<std::size_t>{kReady, kTick}));
  pump.step(input, &transport, 1'001);
  EXPECT_EQ(drain(input), std::vector<std::size_t>{kTick});

  ASSERT_TRUE(pump.outgoing.try_send(Frame{1}));
  ASSERT_TRUE(pump.outgoing.try_send(Frame{2}));
  // Two frames wait but one step sends only one, since the first send starts the 130 ms pause.
  pump.step(input, &transport, 1'002);  // 1002 ms after the last send at 0
  ASSERT_EQ(transport.sent.size(), 1u);
  // The second frame has been taken out of outgoing and sits in pending_outgoing. It still counts
  // as waiting, which is why no tick is queued.
  pump.step(input, &transport, 1'102);  // 100 ms later: kept pending
  EXPECT_EQ(transport.sent.size(), 1u);
  EXPECT_TRUE(pump.pending_outgoing);
  EXPECT_TRUE(drain(input).empty()) << "no tick while a frame waits";
  transport.refuse = true;
  // The frame is due at 1002 + 130 = 1132, but the transport is busy. The refusal must neither
  // drop the frame nor restart the pause; a restart would hold it until 1262 and fail the check at
  // 1133.
  pump.step(input, &transport, 1'132);
  EXPECT_EQ(transport.sent.size(), 1u);
  transport.refuse = false;
  pump.step(input, &transport, 1'133);  // offered again without a further wait
  EXPECT_EQ(transport.sent, (std::vector<Frame>{{1}, {2}}));
  EXPECT_FALSE(pump.pending_outgoing);
}

TEST(Pump, MovesAtMost64PacketsAStepAndStopsAtAFullQueue) {
  MemoryTransport transport;
  for (int i = 0; i < 100; ++i) transport.inbox.push_back({"peer", {std::uint8_t(i)}});
  base::Channel<RealtimeInput> input(200);
  realtime::client::Pump pump;
  // Already reported as ready, so no readiness message takes a slot. That matters for the queue of
  // ten below, which packets alone must fill.
  pump.transport_ready = true;
  pump.step(input, &transport, 0);
  EXPECT_EQ(pump.received, 64u);
  // The limit of 64 leaves 100 - 64 = 36 packets for later steps.
  EXPECT_EQ(transport.inbox.size(), 36u);
  std::vector<std::size_t> kinds = drain(input);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPacket), 64);

  base::Channel<RealtimeInput> small(10);
  pump.step(small, &transport, 1);
  // received counts packets taken from the transport, not those delivered. Ten fit, and the
  // eleventh is already out of the inbox when the queue refuses it, leaving 36 - 11 = 25.
  EXPECT_EQ(pump.received, 64u + 11u);  // the eleventh packet was taken and lost
  EXPECT_EQ(transport.inbox.size(), 25u);
  EXPECT_EQ(drain(small).size(), 10u);
}

class WorkerTest : public ::testing::Test {
 protected:
  WorkerTest() {
    worker.clock = &clock;
    worker.lease.epoch = "e1";
    worker.lease.term = 4;
    worker.document = realtime::document::Document(
        base::json::parse(R"({"room": "r", "sequence": "0"})").value());
  }
  // Declared before the worker, which keeps a pointer to it, so the clock is destroyed after the
  // worker.
  base::ManualClock clock;
  realtime::client::RealtimeWorker worker;
};

TEST_F(WorkerTest, StampsMessagesAndMovesFramesWhileTheQueueHasRoom) {
  // The stale epoch shows that the worker's own stamp replaces whatever the caller put there.
  Json message = Json{{"type", "hello"}, {"epoch", "old"}};
  ASSERT_TRUE(worker.send_message(message));
  ASSERT_EQ(worker.outbound.frames.size(), 1u);
  realtime::Outbound in;
  // The message is short enough for one frame, so the first fragment already gives the whole
  // message back.
  auto back = realtime::accept_fragment(in, "me", worker.outbound.frames.front(), 0);
  // The replaced epoch keeps its place in the object, while room and term are added at the end.
  EXPECT_EQ(back->dump(), R"({"type":"hello","epoch":"e1","room":"r","term":4})");

  // With the frame from above, twelve now wait. Those that do not fit in outgoing stay in
  // outbound, so nothing is dropped when the pump falls behind.
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(worker.send_message(Json{{"n", i}}));
  EXPECT_TRUE(worker.step(std::chrono::milliseconds(0)));
  EXPECT_EQ(worker.outgoing.size(), realtime::client::kOutgoingCapacity);
  EXPECT_EQ(worker.outbound.frames.size(), 4u);
  // Freeing one slot lets the next step move exactly one frame, from four left to three.
  worker.outgoing.try_receive();
  EXPECT_TRUE(worker.step(std::chrono::milliseconds(0)));
  EXPECT_EQ(worker.outbound.frames.size(), 3u);
}

TEST_F(WorkerTest, CloseAnswersWaitingSubmissionsAndSendsNothingMore) {
  base::OneShot<realtime::client::SubmitReply> reply;
  worker.synced = worker.ready = true;  // a student past the gate: its proposal waits
  ASSERT_TRUE(worker.core.input.try_send(
      realtime::client::input::Submit{"texts", Json::object(), reply.sender()}));
  EXPECT_TRUE(worker.step(std::chrono::milliseconds(0)));
  // Measured rather than written as a number, so the later check asks only whether closing added
  // frames.
  const std::size_t sent_before_close = worker.outgoing.size();  // the proposal
  // These stay in outbound: the step that handles Close must not pass them on, even where outgoing
  // has room.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(worker.send_message(Json{{"n", i}}));
  ASSERT_TRUE(worker.core.input.try_send(realtime::client::input::Close{}));
  EXPECT_FALSE(worker.step(std::chrono::milliseconds(0)));
  // The zero wait demands that the answer is there by the time step returns, as no later turn will
  // give it.
  auto answer = reply.wait(std::chrono::seconds(0));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::unexpected(std::string("已离开课堂")));
  EXPECT_EQ(worker.outgoing.size(), sent_before_close);
  EXPECT_TRUE(worker.checkpoint_queue.is_closed());
  // The end is lasting: a further step also returns false instead of starting work again.
  EXPECT_FALSE(worker.step(std::chrono::milliseconds(0)));
}

TEST_F(WorkerTest, ATeacherHandsItsUnstoredDocumentToTheCheckpointThreadAtClose) {
  // Both workers hold an unstored document, so the role alone decides whether it is handed over.
  for (const bool teacher : {false, true}) {
    realtime::client::RealtimeWorker w;
    w.clock = &clock;
    w.lease.teacher = teacher;
    w.checkpoint_dirty = true;
    w.document = realtime::document::Document(Json{{"room", "r"}, {"sequence", "9"}});
    ASSERT_TRUE(w.core.input.try_send(realtime::client::input::Close{}));
    EXPECT_FALSE(w.step(std::chrono::milliseconds(0)));
    auto handed = w.checkpoint_queue.try_receive();
    EXPECT_EQ(handed.has_value(), teacher);
    if (handed) {
      EXPECT_EQ((*handed)->member("sequence"), "9");
    }
    // A closed queue still gives out what was put in before, and counts as finished only once it
    // is also empty. The teacher's document therefore has to be taken first.
    EXPECT_TRUE(w.checkpoint_queue.is_finished());
  }
}

TEST_F(WorkerTest, EndsAtOnceWhenThePumpIsGone) {
  base::OneShot<realtime::client::SubmitReply> reply;
  worker.synced = worker.ready = true;  // a student past the gate: its proposal waits
  ASSERT_TRUE(worker.core.input.try_send(
      realtime::client::input::Submit{"texts", Json::object(), reply.sender()}));
  ASSERT_TRUE(worker.send_message(Json{{"n", 1}}));
  // Closing the queue from the pump's side stands for the pump's end, with a frame still waiting
  // that can no longer be handed over.
  worker.outgoing.close();
  EXPECT_FALSE(worker.step(std::chrono::milliseconds(0)));
  // The caller is released but gets no value, unlike after Close, where it receives an error text.
  EXPECT_TRUE(reply.is_done());
  EXPECT_FALSE(reply.try_take()) << "closed without an answer";
}

}  // namespace
