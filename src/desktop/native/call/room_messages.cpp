/*
 * Checks incoming room messages by command and size, then stores them for later reading. Events
 * queue up in order, while for other commands a sender's new message replaces the unread one.
 * Reading removes what it returns.
 */
#include "desktop/native/call/room_messages.hpp"

#include <utility>

namespace native::call {

bool is_valid_room_message(std::uint32_t command, std::size_t length) {
  switch (command) {
    case 3:
      return length >= 118 && length <= max_message_bytes;
    case 4:
      return length == 136;
    case 5:
      return length >= 1 && length <= max_message_bytes;
    case 6:
      return length >= 135 && length <= max_message_bytes;
    case 7:
      return length == 57;
    default:
      return false;
  }
}

RoomMessages::Kept RoomMessages::keep(std::string_view sender, std::uint32_t command,
                                      const std::uint8_t* data, std::uint32_t length) {
  if (sender.empty() || sender.size() > max_sender_bytes || data == nullptr ||
      !is_valid_room_message(command, length)) {
    return Kept::dropped;
  }
  std::vector<std::uint8_t> bytes(data, data + length);
  if (command == event_command) {
    // A full queue refuses the new event and keeps the older ones, so their order has no gap.
    if (events_.size() >= max_queued_messages) return Kept::queue_full;
    events_.push_back({std::string(sender), std::move(bytes)});
    return Kept::kept;
  }
  auto& senders = latest_[command];
  const std::string key(sender);
  auto it = senders.find(key);
  // A known sender is always updated; with 32 senders waiting, only a new one is dropped.
  if (it != senders.end()) {
    it->second = std::move(bytes);
  } else if (senders.size() < max_senders_per_command) {
    senders.emplace(key, std::move(bytes));
  } else {
    return Kept::dropped;
  }
  return Kept::kept;
}

std::optional<RoomMessage> RoomMessages::take(std::uint32_t command) {
  if (command == event_command) {
    if (events_.empty()) return std::nullopt;
    RoomMessage first = std::move(events_.front());
    events_.pop_front();
    return first;
  }
  const auto found = latest_.find(command);
  // A command's map stays after its last message is taken, so it can be found and still be empty.
  if (found == latest_.end() || found->second.empty()) return std::nullopt;
  auto first = found->second.begin();
  RoomMessage message{first->first, std::move(first->second)};
  found->second.erase(first);
  return message;
}

void RoomMessages::forget_sender(const std::string& sender) {
  for (auto& [command, senders] : latest_) senders.erase(sender);
}

void RoomMessages::clear() {
  // The send times are not cleared, so pacing carries over into the next call.
  latest_.clear();
  events_.clear();
}

bool RoomMessages::may_send(std::uint32_t command, std::int64_t now) {
  const auto last = last_send_at_.find(command);
  // After a send at 1000, 1074 is refused and 1075 passes. A refusal leaves the stored time alone,
  // so repeated tries do not push the next send back.
  if (last != last_send_at_.end() && now - last->second < send_interval_ms) return false;
  last_send_at_[command] = now;
  return true;
}

}  // namespace native::call
