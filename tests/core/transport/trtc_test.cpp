// The media room's path over the in-process room-message bus: routing, the send budget, the
// host's spacing, the phase mapping and receiving.
#include <gtest/gtest.h>

#include "core/transport/trtc/message_bus.hpp"
#include "core/transport/trtc/trtc_transport.hpp"

namespace {

using realtime::MessageKind;
using realtime::SendError;
using realtime::TransportState;
using transport::trtc::TrtcTransport;

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t fill = 1) {
  return std::vector<std::uint8_t>(n, fill);
}

// A host whose status text the test writes.
class StatusHost final : public transport::trtc::RoomMessageHost {
 public:
  // Accepts whatever it is given, so a refused send in the phase test has to come from the
  // transport and its reading of the status.
  bool send_message(int, std::span<const std::uint8_t>) override { return true; }
  std::size_t receive_message(int, std::span<char>, std::span<std::uint8_t>) override { return 0; }
  std::string status() override { return text; }
  std::string text;
};

// The first two cases are wrong in both ways, 5000 bytes sent unreliably and 0 bytes sent
// reliably, and must report the reliability. The others sit at the size limits: live ink starts at
// 118 bytes, and live text and reliable events end at 910.
TEST(TrtcRoute, ReliabilityBeforeSize) {
  struct Case {
    MessageKind kind;
    bool reliable;
    std::size_t size;
    std::optional<SendError> error;
  };
  const Case cases[] = {
      {MessageKind::RealtimeEvents, false, 5000, SendError::WrongReliability},
      {MessageKind::LiveInk, true, 0, SendError::WrongReliability},
      {MessageKind::LiveInk, false, 117, SendError::InvalidSize},
      {MessageKind::LiveInk, false, 118, std::nullopt},
      {MessageKind::LivePdfView, false, 135, SendError::InvalidSize},
      {MessageKind::LivePdfView, false, 136, std::nullopt},
      {MessageKind::LivePointer, false, 58, SendError::InvalidSize},
      {MessageKind::LiveText, false, 911, SendError::InvalidSize},
      {MessageKind::LiveText, false, 910, std::nullopt},
      {MessageKind::RealtimeEvents, true, 0, SendError::InvalidSize},
      {MessageKind::RealtimeEvents, true, 910, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto route = transport::trtc::message_route(c.kind, c.reliable, c.size);
    if (c.error) {
      ASSERT_FALSE(route) << int(c.kind) << " " << c.size;
      EXPECT_EQ(route.error(), *c.error) << int(c.kind) << " " << c.size;
    } else {
      ASSERT_TRUE(route) << int(c.kind) << " " << c.size;
      // The route is the host's command number, the kind's value plus 3, which puts the five kinds
      // on commands 3 to 7.
      EXPECT_EQ(*route, static_cast<int>(c.kind) + 3);
    }
  }
}

// Just the whole numbers 0 to 3 in an object's phase field map to a state of their own. Another
// number, a string, a fraction, a missing field, an array or text that is not JSON reads as
// Failed.
TEST(TrtcTransport, PhaseMapping) {
  auto host = std::make_shared<StatusHost>();
  TrtcTransport transport(host);
  const std::pair<const char*, TransportState> cases[] = {
      {R"({"phase":0})", TransportState::Disconnected},
      {R"({"phase":1})", TransportState::Connecting},
      {R"({"phase":2})", TransportState::Connected},
      {R"({"phase":3})", TransportState::Disconnecting},
      {R"({"phase":7})", TransportState::Failed},
      {R"({"phase":-1})", TransportState::Failed},
      {R"({"phase":"2"})", TransportState::Failed},
      {R"({"phase":2.5})", TransportState::Failed},
      {R"({})", TransportState::Failed},
      {R"([2])", TransportState::Failed},
      {"not json", TransportState::Failed},
  };
  for (const auto& [text, state] : cases) {
    // The text changes after the transport was built, so state() has to ask the host again on each
    // call.
    host->text = text;
    EXPECT_EQ(transport.state(), state) << text;
  }
  host->text = R"({"phase":1})";
  EXPECT_EQ(transport.send(MessageKind::RealtimeEvents, true, bytes(10)).error(),
            SendError::NotConnected);
  EXPECT_FALSE(transport.receive(MessageKind::RealtimeEvents));
}

// Two people in one room on a shared manual clock. Members are built in the order they are
// declared, so the clock and bus must come before the hosts that join with them, and the hosts
// before the transports that wrap them.
struct Room {
  Room()
      : bus(transport::trtc::RoomMessageBus::create()),
        a_host(bus->join("teacher", clock)),
        b_host(bus->join("student", clock)),
        a(a_host, clock),
        b(b_host, clock) {}
  base::ManualClock clock{0, 50'000};
  std::shared_ptr<transport::trtc::RoomMessageBus> bus;
  std::shared_ptr<transport::trtc::BusHost> a_host, b_host;
  TrtcTransport a, b;
};

TEST(TrtcTransport, MessagesPerSecond) {
  Room room;
  // The sends fall at 0, 10 and so on up to 270 ms, and the clock then stands at 280. All 28 lie
  // within one second, so the next is Busy.
  for (int i = 0; i < 28; ++i) {
    ASSERT_TRUE(room.a.send(MessageKind::RealtimeEvents, true, bytes(100))) << i;
    room.clock.advance_ms(10);
  }
  EXPECT_EQ(room.a.send(MessageKind::RealtimeEvents, true, bytes(100)).error(), SendError::Busy);
  // Brings the clock to 1000 ms, where the send made at 0 leaves the one-second window and frees a
  // place.
  room.clock.advance_ms(1000 - 280);  // one second after the first
  EXPECT_TRUE(room.a.send(MessageKind::RealtimeEvents, true, bytes(100)));
  // The receiver sees them in order, from the sender.
  int received = 0;
  while (auto m = room.b.receive(MessageKind::RealtimeEvents)) {
    EXPECT_EQ(m->sender, "teacher");
    ++received;
  }
  // 28 and the one after the wait. The Busy send never reached the bus.
  EXPECT_EQ(received, 29);
}

TEST(TrtcTransport, ByteBudgetsShareOneSecond) {
  Room room;
  // Eight times 875 is 7000 bytes within 640 ms. Steps of 80 ms stay above the host's 75 ms
  // spacing and nine messages are far below the count limit, so the refusal that follows is about
  // bytes.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(room.a.send(MessageKind::LiveText, false, bytes(875))) << i;
    room.clock.advance_ms(80);
  }
  EXPECT_EQ(room.a.send(MessageKind::LiveText, false, bytes(135)).error(), SendError::Busy);
  // Live text is refused at 135 more bytes while 900 bytes of events still pass, so events can use
  // room in the second that live text cannot.
  EXPECT_TRUE(room.a.send(MessageKind::RealtimeEvents, true, bytes(900)));
}

TEST(TrtcTransport, HostSpacingPerCommand) {
  Room room;
  ASSERT_TRUE(room.a.send(MessageKind::LiveInk, false, bytes(118)));
  // 74 ms is one short of the spacing. The step of 1 ms below reaches 75, and the same command
  // goes through again.
  room.clock.advance_ms(74);
  EXPECT_EQ(room.a.send(MessageKind::LiveInk, false, bytes(118)).error(), SendError::Busy);
  EXPECT_TRUE(room.a.send(MessageKind::LivePointer, false, bytes(57)));  // another command
  room.clock.advance_ms(1);
  EXPECT_TRUE(room.a.send(MessageKind::LiveInk, false, bytes(118)));
  EXPECT_TRUE(room.b.receive(MessageKind::LiveInk));
  EXPECT_TRUE(room.b.receive(MessageKind::LiveInk));
  // Two of the three ink sends arrived. The Busy one was not kept for later delivery.
  EXPECT_FALSE(room.b.receive(MessageKind::LiveInk));
  EXPECT_TRUE(room.b.receive(MessageKind::LivePointer));
}

TEST(TrtcTransport, DisabledAndLimits) {
  Room room;
  room.a.set_enabled(false);
  // The host is still in the room, but a disabled transport reports itself as disconnected and
  // refuses to send.
  EXPECT_EQ(room.a.state(), TransportState::Disconnected);
  EXPECT_EQ(room.a.send(MessageKind::RealtimeEvents, true, bytes(10)).error(),
            SendError::NotConnected);
  ASSERT_TRUE(room.b.send(MessageKind::RealtimeEvents, true, bytes(10)));
  // Nothing is handed out while disabled, yet the message stays waiting at the host and is
  // received once the transport is enabled again below.
  EXPECT_FALSE(room.a.receive(MessageKind::RealtimeEvents));
  EXPECT_EQ(room.a.limits(MessageKind::RealtimeEvents, true), 910u);
  // Events have no unreliable route, so there is no limit to give, which is different from a limit
  // of 0.
  EXPECT_EQ(room.a.limits(MessageKind::RealtimeEvents, false), std::nullopt);
  EXPECT_EQ(room.a.limits(MessageKind::LivePointer, false), 57u);
  EXPECT_EQ(room.a.limits(MessageKind::LivePdfView, false), 136u);
  room.a.set_enabled(true);
  EXPECT_TRUE(room.a.receive(MessageKind::RealtimeEvents));
  // Out of the room: nothing is sent, nothing received.
  room.b_host->set_phase(1);
  EXPECT_EQ(room.b.state(), TransportState::Connecting);
  EXPECT_EQ(room.b.send(MessageKind::RealtimeEvents, true, bytes(10)).error(),
            SendError::NotConnected);
}

// A host that hands out what the test queued, as a native host could.
class QueueHost final : public transport::trtc::RoomMessageHost {
 public:
  bool send_message(int, std::span<const std::uint8_t>) override { return true; }
  // Returns the payload size, or 0 when there is nothing to hand out. The sender is written as a
  // zero-terminated string, so its buffer needs one byte more than the id.
  std::size_t receive_message(int, std::span<char> sender, std::span<std::uint8_t> data) override {
    if (queue.empty()) return 0;
    // Copies the entry, not a reference to it, because the next line erases it from the queue.
    auto [who, payload] = queue.front();
    // Removed before the fit is checked, so an entry too big for the buffers is lost instead of
    // blocking those behind it.
    queue.erase(queue.begin());
    if (who.size() + 1 > sender.size() || payload.size() > data.size()) return 0;
    std::copy(who.begin(), who.end(), sender.begin());
    sender[who.size()] = '\0';
    std::copy(payload.begin(), payload.end(), data.begin());
    return payload.size();
  }
  std::string status() override { return R"({"phase":2})"; }
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> queue;
};

TEST(TrtcTransport, ReceivedMessagesAreChecked) {
  auto host = std::make_shared<QueueHost>();
  TrtcTransport transport(host);
  host->queue.push_back({"a", bytes(100)});                    // too short for live ink
  host->queue.push_back({"b\xff", bytes(118)});                // kept, the id mended
  host->queue.push_back({std::string(600, 's'), bytes(118)});  // id does not fit: dropped
  // One call takes one message from the host. The short one is dropped and nothing returned,
  // although a good one is already waiting behind it.
  EXPECT_FALSE(transport.receive(MessageKind::LiveInk));
  const auto mended = transport.receive(MessageKind::LiveInk);
  ASSERT_TRUE(mended);
  // The byte 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, encoded as EF BF BD, so the
  // sender is valid text.
  EXPECT_EQ(mended->sender, "b\xEF\xBF\xBD");
  EXPECT_FALSE(transport.receive(MessageKind::LiveInk));
}

}  // namespace

namespace {

// Drives the bus host directly, without a transport in front, to show that it enforces sizes and
// commands by itself. Command 3 takes 118 bytes but not 117, command 4 takes 136 but not 137, and
// commands 2 and 8 are refused.
TEST(RoomMessageBus, HostRules) {
  base::ManualClock clock{0, 1'000};
  auto bus = transport::trtc::RoomMessageBus::create();
  auto a = bus->join("a", clock);
  auto b = bus->join("b", clock);
  struct Case {
    int command;
    std::size_t size;
    bool accepted;
  };
  const Case cases[] = {
      {5, 1, true},   {5, 910, true}, {5, 911, false}, {5, 0, false},   {3, 117, false},
      {3, 118, true}, {4, 136, true}, {4, 137, false}, {6, 134, false}, {6, 135, true},
      {7, 57, true},  {7, 56, false}, {2, 10, false},  {8, 57, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a->send_message(c.command, std::vector<std::uint8_t>(c.size, 1)), c.accepted)
        << c.command << " " << c.size;
    // Steps over the host's spacing, so that a refusal in the table is due to the command or size
    // and not to the message before it.
    clock.advance_ms(75);
  }
  // Out of the room nothing goes, and a host out of the room receives nothing.
  a->set_phase(1);
  EXPECT_FALSE(a->send_message(5, std::vector<std::uint8_t>(4, 1)));
  a->set_phase(2);
  b->set_phase(0);
  // Whether a send is accepted depends on the sender's own phase, so it succeeds even with the
  // other host out of the room.
  EXPECT_TRUE(a->send_message(5, std::vector<std::uint8_t>(4, 1)));
  std::array<char, 513> sender{};
  std::array<std::uint8_t, 910> data{};
  EXPECT_EQ(b->receive_message(5, sender, data), 0u);
  EXPECT_EQ(b->status(), R"({"phase":0})");
}

}  // namespace
