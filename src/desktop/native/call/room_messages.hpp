#pragma once
// The room messages a call keeps between the engine's reports and the desktop's reads: the
// event queue (command 5, every message in order, bounded) and the newest message of each
// sender for the other commands (bounded in senders), and the pace of what the desktop sends.
// Not locked itself: the host keeps it under its lock, except the send pace (entries only).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native::call {

struct RoomMessage {
  std::string sender;
  std::vector<std::uint8_t> data;
};

inline constexpr std::size_t max_queued_messages = 2048;
inline constexpr std::size_t max_senders_per_command = 32;
inline constexpr std::size_t max_sender_bytes = 128;
inline constexpr std::uint32_t max_message_bytes = 910;
inline constexpr std::int64_t send_interval_ms = 75;
inline constexpr std::uint32_t event_command = 5;

// The size rule of received and sent room messages, per command.
bool is_valid_room_message(std::uint32_t command, std::size_t length);

class RoomMessages {
 public:
  enum class Kept : std::uint8_t { kept, dropped, queue_full };
  // A received message; refused unless its sender and size pass the rules.
  Kept keep(std::string_view sender, std::uint32_t command, const std::uint8_t* data,
            std::uint32_t length);
  // The oldest queued event, or for other commands the message of the lowest sender id (byte
  // order); each is handed out once.
  std::optional<RoomMessage> take(std::uint32_t command);
  void forget_sender(const std::string& sender);
  void clear();

  // Whether a paced (non-event) message of `command` may go out at `now`; counts it as sent.
  bool may_send(std::uint32_t command, std::int64_t now);

 private:
  std::deque<RoomMessage> events_;
  std::map<std::uint32_t, std::map<std::string, std::vector<std::uint8_t>>> latest_;
  std::map<std::uint32_t, std::int64_t> last_send_at_;
};

}  // namespace native::call
