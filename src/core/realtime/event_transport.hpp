#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/room/realtime_link.hpp"
#include "core/realtime/relay_endpoint.hpp"

// What the realtime client needs of an event transport: its connection state, and sending and
// receiving messages of one kind. The transports themselves live above the realtime client.
namespace realtime {

enum class TransportState : std::uint8_t {
  Disconnected = 0,
  Connecting = 1,
  Connected = 2,
  Disconnecting = 3,
  Failed = 4,
};

// "Disconnected", "Connecting", "Connected", "Disconnecting", "Failed".
std::string_view state_word(TransportState state);
// Only a connected transport carries messages.
inline bool is_ready(TransportState state) {
  return state == TransportState::Connected;
}

enum class SendError : std::uint8_t {
  NotConnected = 0,
  WrongReliability = 1,
  InvalidSize = 2,
  Busy = 3,
};

enum class MessageKind : std::uint8_t {
  LiveInk = 0,  // live ink and erasing
  LivePdfView = 1,
  RealtimeEvents = 2,
  LiveText = 3,
  LivePointer = 4,
};

// One received message: the transport's id of its sender and its bytes.
struct RelayMessage {
  std::string sender;
  std::vector<std::uint8_t> payload;
};

// Every event transport is one a room can be pumped with.
class EventTransport : public control::room::Transport {
 public:
  virtual TransportState state() = 0;
  // The largest message of the kind sent with that reliability, or nothing when the transport
  // does not carry the kind so.
  virtual std::optional<std::size_t> limits(MessageKind kind, bool reliable) = 0;
  virtual std::expected<void, SendError> send(MessageKind kind, bool reliable,
                                              std::span<const std::uint8_t> payload) = 0;
  virtual std::optional<RelayMessage> receive(MessageKind kind) = 0;
  // A disabled transport refuses to send and receives nothing.
  virtual void set_enabled(bool enabled) = 0;
  // A renewed grant's relay; transports without a relay ignore it.
  virtual void update_relay(const RelayEndpoint& endpoint) = 0;
};

// The message kind's stream byte on the relay and its command number in the media room.
inline std::uint8_t stream_of(MessageKind kind) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) + 3);
}

}  // namespace realtime
