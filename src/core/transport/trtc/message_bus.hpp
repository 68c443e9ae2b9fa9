#pragma once
// Room messages between hosts in one process, with the media SDK's rules: the per-command sizes,
// reliable ordered command 5, the 75 ms spacing of the unreliable commands, and a budget per
// sender of 28 messages and 15,000 bytes (7,000 for the live commands) in any second. Two
// clients in one process, or tests, talk through it where the call host would stand.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/transport/trtc/room_messages.hpp"

namespace transport::trtc {

class RoomMessageBus;

class BusHost final : public RoomMessageHost {
 public:
  bool send_message(int command, std::span<const std::uint8_t> data) override;
  std::size_t receive_message(int command, std::span<char> sender,
                              std::span<std::uint8_t> data) override;
  std::string status() override;
  // 0 out of the room, 1 entering, 2 in the room, 3 leaving.
  void set_phase(int phase);
  const std::string& sender() const { return sender_; }

  BusHost(std::shared_ptr<RoomMessageBus> bus, std::string sender, const base::Clock& clock)
      : bus_(std::move(bus)), sender_(std::move(sender)), clock_(&clock) {}

 private:
  friend class RoomMessageBus;
  struct Sent {
    std::int64_t at_ms;
    std::size_t size;
  };
  std::shared_ptr<RoomMessageBus> bus_;
  std::string sender_;
  const base::Clock* clock_;
  // Guarded by the bus's mutex.
  int phase_ = 2;
  std::map<int, std::int64_t> last_accepted_ms_;
  std::deque<Sent> history_;
  std::map<int, std::deque<realtime::RelayMessage>> inbox_;
};

class RoomMessageBus : public std::enable_shared_from_this<RoomMessageBus> {
 public:
  static std::shared_ptr<RoomMessageBus> create() {
    return std::shared_ptr<RoomMessageBus>(new RoomMessageBus());
  }
  // A host in the room (phase 2) whose messages carry `sender`.
  std::shared_ptr<BusHost> join(std::string sender,
                                const base::Clock& clock = base::system_clock());
  // Messages waiting per receiver and command beyond which new ones are dropped.
  static constexpr std::size_t kInboxLimit = 4096;

 private:
  friend class BusHost;
  RoomMessageBus() = default;

  std::mutex mutex_;
  std::vector<std::weak_ptr<BusHost>> handles_;
};

}  // namespace transport::trtc
