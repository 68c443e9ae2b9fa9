// The dual path: the mode from the environment, sends on both paths, duplicates dropped across
// them with the lag measured between the two takes, and the combined state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/packet.hpp"
#include "core/transport/trtc/message_bus.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "scripted_relay.hpp"

namespace {

using realtime::MessageKind;
using realtime::SendError;
using realtime::TransportState;
using transport::dual::DualTransport;
using transport::dual::PathMode;

// The media path as the test wants it: its state, its answer to sends, and what it receives.
class MediaPath final : public realtime::EventTransport {
 public:
  // Independent of enabled, so a Disconnected seen after disabling comes from the dual transport
  // and not from here.
  TransportState state() override { return state_; }
  std::optional<std::size_t> limits(MessageKind, bool reliable) override {
    return reliable ? std::optional<std::size_t>(910) : std::nullopt;
  }
  std::expected<void, SendError> send(MessageKind, bool, std::span<const std::uint8_t>) override {
    // Counted before either refusal, so sends is the number of attempts, failed ones included.
    ++sends;
    if (!enabled) return std::unexpected(SendError::NotConnected);
    if (refuse) return std::unexpected(*refuse);
    return {};
  }
  // The kind is ignored: one inbox serves whichever kind is asked for first. Tests use this to
  // offer the same entry as different kinds.
  std::optional<realtime::RelayMessage> receive(MessageKind) override {
    if (!enabled || inbox.empty()) return std::nullopt;
    auto m = inbox.front();
    inbox.erase(inbox.begin());
    return m;
  }
  void set_enabled(bool on) override { enabled = on; }
  void update_relay(const realtime::RelayEndpoint&) override {}

  TransportState state_ = TransportState::Connected;
  std::optional<SendError> refuse;
  std::vector<realtime::RelayMessage> inbox;
  bool enabled = true;
  int sends = 0;
};

// Both paths, the clock and the dual transport over them, wired for one test. Members are
// destroyed in reverse order, so dual goes first, while the paths and the clock it was built with
// still exist.
struct Paths {
  // The endpoint must be filled before bind uses it. Without a relay, relay_end stays null and is
  // handed over that way.
  explicit Paths(PathMode mode, bool with_relay = true) {
    endpoint = relay.endpoint();
    if (with_relay) relay_end = *transport::relay::RelayTransport::bind(endpoint, clock);
    dual = std::make_unique<DualTransport>(media, relay_end, mode, clock);
  }
  // The relay's answer is only noticed while its end is being read, so this keeps calling receive
  // until confirmed() turns true, for at most 2000 rounds. A failed ASSERT leaves this function
  // only, and the calling test goes on.
  void confirm() {
    ASSERT_TRUE(relay.confirm(endpoint.ticket));
    for (int i = 0; i < 2000 && !relay_end->confirmed(); ++i) {
      relay_end->receive();
      std::this_thread::yield();
    }
    ASSERT_TRUE(relay_end->confirmed());
  }
  // Sends a packet as if the relay had passed it on from sender. The default stream 5 arrives as
  // RealtimeEvents, which is also the default kind of receive below, so the two defaults must
  // change together.
  void forward(std::uint64_t sequence, const std::string& sender,
               const std::vector<std::uint8_t>& payload, std::uint8_t stream = 5) {
    relay.send(
        transport::relay::encode_from_relay(endpoint.key, sequence, sender, stream, payload));
  }
  // Polls because a relay packet may not have arrived yet when the first call is made. The manual
  // clock stands still meanwhile, so waiting adds nothing to a measured lag.
  std::optional<realtime::RelayMessage> receive(MessageKind kind = MessageKind::RealtimeEvents) {
    for (int i = 0; i < 2000; ++i) {
      if (auto m = dual->receive(kind)) return m;
      std::this_thread::yield();
    }
    return std::nullopt;
  }

  base::ManualClock clock{0, 100'000};
  test::ScriptedRelay relay;
  realtime::RelayEndpoint endpoint;
  std::shared_ptr<MediaPath> media = std::make_shared<MediaPath>();
  std::shared_ptr<transport::relay::RelayTransport> relay_end;
  std::unique_ptr<DualTransport> dual;
};

// The value must match exactly, so "Relay" and bytes that are not valid text count as no choice,
// and both paths are used. Asking for the relay when there is none falls back to the media path.
TEST(DualPaths, ModeFromEnvironment) {
  struct Case {
    const char* value;
    bool relay;
    PathMode mode;
  };
  const Case cases[] = {
      {"relay", true, PathMode::RelayOnly},  {"Relay", true, PathMode::Both},
      {"trtc", true, PathMode::MediaOnly},   {nullptr, true, PathMode::Both},
      {"relay", false, PathMode::MediaOnly}, {"\xff", true, PathMode::Both},
  };
  // The environment belongs to the whole process, so each case sets or clears the variable itself,
  // and the test clears it at the end to keep later tests unaffected.
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("WEXA_EVENT_PATHS", c.value, 1);
    else
      ::unsetenv("WEXA_EVENT_PATHS");
    EXPECT_EQ(transport::dual::mode_from_env(c.relay), c.mode) << (c.value ? c.value : "unset");
  }
  ::setenv("WEXA_EVENT_PATHS", "relay", 1);
  auto media = std::make_shared<MediaPath>();
  const auto without = transport::dual::paths_from_env(media, nullptr);
  EXPECT_EQ(without->mode(), PathMode::MediaOnly);
  EXPECT_EQ(without->paths_report()["paths"], "vendor");
  ::unsetenv("WEXA_EVENT_PATHS");
}

TEST(DualPaths, DuplicateAcrossPathsIsDeliveredOnceWithItsLag) {
  Paths p(PathMode::Both);
  p.confirm();
  const std::vector<std::uint8_t> payload = {1, 2, 3};
  p.forward(1, "teacher", payload);
  const auto first = p.receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sender, "teacher");
  p.clock.advance_ms(40);
  p.media->inbox.push_back({"teacher", payload});
  EXPECT_FALSE(p.dual->receive(MessageKind::RealtimeEvents));
  // The copy was taken out of the media path and dropped, not left waiting there.
  EXPECT_TRUE(p.media->inbox.empty());
  const auto report = p.dual->paths_report();
  EXPECT_EQ(report["firstRelay"], 1);
  EXPECT_EQ(report["firstVendor"], 0);
  EXPECT_EQ(report["duplicates"], 1);
  // With a single duplicate, mean and maximum are both the 40 ms the clock was moved between the
  // two takes.
  EXPECT_EQ(report["meanLagMs"], 40);
  EXPECT_EQ(report["maxLagMs"], 40);
  EXPECT_EQ(report["paths"], "both");
  EXPECT_EQ(report["relayReceived"], 1);

  // The same copy again by the relay: refused, not a cross-path duplicate.
  p.forward(2, "teacher", payload);
  // One empty receive would prove little, as the packet may still be on its way, so this asks 200
  // times.
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(p.dual->receive(MessageKind::RealtimeEvents));
  // Still 1, because this repeat came by the path that delivered first. Only a copy from the other
  // path counts here.
  EXPECT_EQ(p.dual->stats().duplicates, 1u);
  // The same bytes of another kind, or from another sender, are other messages.
  p.media->inbox.push_back({"student", payload});
  EXPECT_TRUE(p.dual->receive(MessageKind::RealtimeEvents));
  p.media->inbox.push_back({"teacher", payload});
  // The teacher's bytes were already seen as RealtimeEvents, so delivery here shows that the kind
  // is part of what identifies a message.
  EXPECT_TRUE(p.dual->receive(MessageKind::LiveText));
}

// The time runs from the first delivery, and a refused repeat does not renew it. The copy at 60 s
// is refused, yet the one at 61 s is delivered; had the refusal restarted the count, that one
// would be refused too.
TEST(DualPaths, RepeatsExpireAfterSixtySeconds) {
  Paths p(PathMode::MediaOnly, false);
  const std::vector<std::uint8_t> payload = {9};
  p.media->inbox.push_back({"s1", payload});
  EXPECT_TRUE(p.dual->receive(MessageKind::RealtimeEvents));
  p.clock.advance_ms(60'000);
  p.media->inbox.push_back({"s1", payload});
  EXPECT_FALSE(p.dual->receive(MessageKind::RealtimeEvents));  // exactly 60 s: still known
  p.clock.advance_ms(1'000);
  p.media->inbox.push_back({"s1", payload});
  EXPECT_TRUE(p.dual->receive(MessageKind::RealtimeEvents));
  // Counts the two deliveries, not the refused copy between them.
  EXPECT_EQ(p.dual->stats().first_vendor, 2u);
}

TEST(DualPaths, SendsOnBothAndHidesOneFailure) {
  Paths p(PathMode::Both);
  const std::vector<std::uint8_t> payload(20, 4);
  // Relay unconfirmed (NotConnected), media fine: success.
  EXPECT_TRUE(p.dual->send(MessageKind::RealtimeEvents, true, payload));
  p.media->refuse = SendError::Busy;
  // Both paths fail here, the relay with NotConnected and the media path with Busy, and the media
  // path's error is the one reported.
  EXPECT_EQ(p.dual->send(MessageKind::RealtimeEvents, true, payload).error(), SendError::Busy);
  p.confirm();
  // The media path still answers Busy, so this success comes from the relay alone.
  EXPECT_TRUE(p.dual->send(MessageKind::RealtimeEvents, true, payload));
  // The media path was tried on all three sends, whereas the relay counts only the one made after
  // it was confirmed.
  EXPECT_EQ(p.media->sends, 3);
  EXPECT_EQ(p.relay_end->counters().sent, 1u);
}

TEST(DualPaths, RelayOnlyUsesTheRelayAlone) {
  Paths p(PathMode::RelayOnly);
  p.media->state_ = TransportState::Connected;
  // The media path is Connected, but in this mode its state must not show through.
  EXPECT_EQ(p.dual->state(), TransportState::Connecting);
  EXPECT_EQ(p.dual->send(MessageKind::RealtimeEvents, true, std::vector<std::uint8_t>(3)).error(),
            SendError::NotConnected);
  // The media path was not even tried, which the error alone would not prove.
  EXPECT_EQ(p.media->sends, 0);
  p.confirm();
  EXPECT_EQ(p.dual->state(), TransportState::Connected);
  EXPECT_TRUE(p.dual->send(MessageKind::RealtimeEvents, true, std::vector<std::uint8_t>(3)));
  p.media->inbox.push_back({"t", {1}});
  // The waiting media message is not delivered, since this mode does not read that path.
  EXPECT_FALSE(p.dual->receive(MessageKind::RealtimeEvents));
  EXPECT_EQ(p.dual->limits(MessageKind::RealtimeEvents, true), 910u);
  EXPECT_EQ(p.dual->limits(MessageKind::LiveInk, false), std::nullopt);  // as the media path says
  EXPECT_EQ(p.dual->paths_report()["paths"], "relay");
}

TEST(DualPaths, CombinedState) {
  Paths p(PathMode::Both);
  p.media->state_ = TransportState::Failed;
  EXPECT_EQ(p.dual->state(), TransportState::Failed);  // relay Connecting, media answers
  p.confirm();
  EXPECT_EQ(p.dual->state(), TransportState::Connected);  // a confirmed relay is enough
  // Ten seconds without an answer end the relay's connected state, so the combined state falls
  // back to the media path's Failed.
  p.clock.advance_ms(10'000);
  p.relay.drain();
  EXPECT_EQ(p.dual->state(), TransportState::Failed);
  p.media->state_ = TransportState::Connected;
  EXPECT_EQ(p.dual->state(), TransportState::Connected);

  p.dual->set_enabled(false);
  // The media path still reports Connected at this point, so being switched off overrides both
  // paths' own states.
  EXPECT_EQ(p.dual->state(), TransportState::Disconnected);
  EXPECT_FALSE(p.media->enabled);
  EXPECT_FALSE(p.relay_end->enabled());
  EXPECT_EQ(p.dual->send(MessageKind::RealtimeEvents, true, std::vector<std::uint8_t>(3)).error(),
            SendError::NotConnected);
  p.media->inbox.push_back({"t", {1}});
  EXPECT_FALSE(p.dual->receive(MessageKind::RealtimeEvents));
  p.dual->set_enabled(true);
  // The message that was queued while switched off is delivered now; disabling stops reading but
  // does not empty the path.
  EXPECT_TRUE(p.dual->receive(MessageKind::RealtimeEvents));
}

TEST(DualPaths, OverTheRoomBusAndTheRelayTogether) {
  // Two ends of one room: the media path through the bus, a relay copy by hand; one delivery.
  base::ManualClock clock{0, 10'000};
  auto bus = transport::trtc::RoomMessageBus::create();
  auto sender = std::make_shared<transport::trtc::TrtcTransport>(bus->join("t", clock), clock);
  auto receiver_media =
      std::make_shared<transport::trtc::TrtcTransport>(bus->join("s", clock), clock);
  test::ScriptedRelay relay;
  const auto endpoint = relay.endpoint();
  auto relay_end = *transport::relay::RelayTransport::bind(endpoint, clock);
  ASSERT_TRUE(relay.confirm(endpoint.ticket));
  DualTransport receiver(receiver_media, relay_end, PathMode::Both, clock);
  const std::vector<std::uint8_t> packet(200, 7);
  ASSERT_TRUE(sender->send(MessageKind::LiveInk, false, packet));
  // Sender "t" and stream 3 have to agree with the bus member and LiveInk. Otherwise the two
  // copies would be different messages and both would be delivered.
  relay.send(transport::relay::encode_from_relay(endpoint.key, 1, "t", 3, packet));
  int delivered = 0;
  // Runs all its rounds instead of stopping at the first message, so that a second delivery would
  // be counted.
  for (int i = 0; i < 2000; ++i)
    if (receiver.receive(MessageKind::LiveInk)) ++delivered;
  EXPECT_EQ(delivered, 1);
  // Shows that both copies arrived, so the single delivery is not due to one path staying silent.
  // It holds whichever copy came first.
  EXPECT_EQ(receiver.stats().duplicates, 1u);
}

}  // namespace
