#pragma once
// Two joined rooms of one process linked directly, without the media SDK or the relay: what one
// end sends, the other end receives, stamped with the sender's media user id.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "core/control/room/room_client.hpp"
#include "core/realtime/event_transport.hpp"

namespace transport::loopback {

inline constexpr std::size_t kMessageLimit = 910;

inline constexpr std::size_t kStreams = 5;

// One direction of a pair, a queue per stream as every transport keeps them (the room's own
// pump must not take the live streams' packets). Locked, so that a pump on another thread
// cannot corrupt it.
struct Queue {
  std::mutex mutex;
  std::array<std::deque<realtime::RelayMessage>, kStreams> streams;
  std::array<std::optional<realtime::RelayMessage>, kStreams> held;  // reordered, not yet passed
};

// Faults a pair puts on what it carries, each message by chance from one seed, so that a run
// over a bad link repeats exactly: a drop loses it, a duplicate carries it twice, a reorder holds
// it back behind the next message of its stream.
struct Faults {
  std::uint64_t seed = 0;
  double drop = 0;
  double reorder = 0;
  double duplicate = 0;
};

// The faults met so far on both directions of a pair.
struct FaultCounts {
  std::uint64_t sent = 0;
  std::uint64_t dropped = 0;
  std::uint64_t reordered = 0;
  std::uint64_t duplicated = 0;
};

// The fault plan both ends of a pair share, with its one random sequence.
class FaultPlan {
 public:
  void set(const Faults& faults);
  Faults faults() const;
  FaultCounts counts() const;
  // The messages one send puts on its stream, in order; the stream's held-back message comes
  // after the message that overtakes it.
  void carry(realtime::RelayMessage message, std::deque<realtime::RelayMessage>& stream,
             std::optional<realtime::RelayMessage>& held);

 private:
  mutable std::mutex mutex_;
  Faults faults_;
  FaultCounts counts_;
  std::mt19937_64 random_;
};

class LoopbackTransport final : public realtime::EventTransport {
 public:
  LoopbackTransport(std::string own_id, std::shared_ptr<Queue> inbox, std::shared_ptr<Queue> outbox,
                    std::shared_ptr<FaultPlan> plan)
      : own_id_(std::move(own_id)),
        inbox_(std::move(inbox)),
        outbox_(std::move(outbox)),
        plan_(std::move(plan)) {}

  realtime::TransportState state() override { return realtime::TransportState::Connected; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override { return kMessageLimit; }
  // Refuses nothing; a message above the limit is carried and counted.
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override;
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind kind) override;
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}

  const std::string& own_id() const { return own_id_; }
  // Sends larger than the limit the realtime client's pacing should never make.
  std::size_t oversized_sends() const { return oversized_.load(); }
  // The pair's faults, for both directions; none until set.
  FaultPlan& faults() { return *plan_; }

 private:
  std::string own_id_;
  std::shared_ptr<Queue> inbox_;
  std::shared_ptr<Queue> outbox_;
  std::shared_ptr<FaultPlan> plan_;
  std::atomic<std::size_t> oversized_{0};
};

using Pair = std::pair<std::unique_ptr<LoopbackTransport>, std::unique_ptr<LoopbackTransport>>;

inline constexpr std::string_view kNoBindingText = "课堂客户端缺少自己的媒体绑定";

// Each end carries its room's own "vendorUserId" from the media plan; first end, then second.
std::expected<Pair, std::string> loopback_transports(const control::room::RoomClient& first,
                                                     const control::room::RoomClient& second);
// The same for two ids, without rooms.
Pair linked_pair(std::string first_id, std::string second_id);

}  // namespace transport::loopback
