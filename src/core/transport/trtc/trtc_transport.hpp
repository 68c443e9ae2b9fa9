#pragma once
// Event messages as custom commands of the media room: kind k travels as command k + 3 with the
// kind's size and reliability rule, inside the room's per-second message budget.
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>

#include "core/base/clock.hpp"
#include "core/realtime/event_transport.hpp"
#include "core/transport/trtc/room_messages.hpp"

namespace transport::trtc {

inline constexpr std::size_t kMaxMessagesPerSecond = 28;
inline constexpr std::size_t kEventBytesPerSecond = 15'000;
inline constexpr std::size_t kLiveBytesPerSecond = 7'000;

// The command number, or WrongReliability (tested first) or InvalidSize.
std::expected<int, realtime::SendError> message_route(realtime::MessageKind kind, bool reliable,
                                                      std::size_t size);
// Whether a message of the kind may have that size.
bool size_fits(realtime::MessageKind kind, std::size_t size);

class TrtcTransport final : public realtime::EventTransport {
 public:
  explicit TrtcTransport(std::shared_ptr<RoomMessageHost> host,
                         const base::Clock& clock = base::system_clock())
      : host_(std::move(host)), clock_(&clock) {}

  realtime::TransportState state() override;
  std::optional<std::size_t> limits(realtime::MessageKind kind, bool reliable) override;
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override;
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind kind) override;
  void set_enabled(bool enabled) override { enabled_ = enabled; }
  void update_relay(const realtime::RelayEndpoint&) override {}
  // Sends of a kind refused for the room's per-second budget (the host's own refusals aside):
  // the live streams leave the class's events their share, so those must see none.
  std::uint64_t busy_refusals(realtime::MessageKind kind) const;

 private:
  realtime::TransportState host_state();
  std::expected<void, realtime::SendError> busy(realtime::MessageKind kind);

  struct Sent {
    std::int64_t at_ms;
    std::size_t size;
  };
  std::shared_ptr<RoomMessageHost> host_;
  const base::Clock* clock_;
  std::deque<Sent> history_;
  std::map<realtime::MessageKind, std::uint64_t> busy_;
  bool enabled_ = true;
};

}  // namespace transport::trtc
