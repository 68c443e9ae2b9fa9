/*
 * Passes room messages between hosts in one process by copying each accepted payload into the
 * inbox of every other host in phase 2. The bus's single mutex guards the handle list and the
 * changing state of its hosts, so a send can write straight into other hosts' inboxes. Hosts own
 * the bus while the bus holds them weakly; a released host therefore disappears, and the next
 * accepted send prunes its handle.
 */
#include "core/transport/trtc/message_bus.hpp"

#include <algorithm>
#include <cstring>

#include "core/transport/trtc/trtc_transport.hpp"

namespace transport::trtc {
namespace {

bool command_size_fits(int command, std::size_t size) {
  // The range check comes before the cast, so only 0 to 4 become a kind; command 5 gives 2.
  if (command < 3 || command > 7) return false;
  return size_fits(static_cast<realtime::MessageKind>(command - 3), size);
}

}  // namespace

std::shared_ptr<BusHost> RoomMessageBus::join(std::string sender, const base::Clock& clock) {
  auto host = std::make_shared<BusHost>(shared_from_this(), std::move(sender), clock);
  std::lock_guard lock(mutex_);
  handles_.push_back(host);
  return host;
}

bool BusHost::send_message(int command, std::span<const std::uint8_t> data) {
  if (!command_size_fits(command, data.size())) return false;
  RoomMessageBus& bus = *bus_;
  std::lock_guard lock(bus.mutex_);
  if (phase_ != 2) return false;
  const std::int64_t now = clock_->steady_ms();
  const bool reliable = command == realtime::stream_of(realtime::MessageKind::RealtimeEvents);
  if (!reliable) {
    const auto last = last_accepted_ms_.find(command);
    // After a message accepted at 1,000 ms, one at 1,074 is refused and one at 1,075 passes.
    if (last != last_accepted_ms_.end() && now - last->second <= 74) return false;
  }
  while (!history_.empty() && (now - history_.front().at_ms) / 1000 >= 1) history_.pop_front();
  // Live messages and events share one history but have different ceilings: after 7,000 bytes of
  // either within the second, live sends are refused while events still have 8,000 left.
  std::size_t bytes = data.size();
  for (const Sent& sent : history_) bytes += sent.size;
  if (history_.size() >= kMaxMessagesPerSecond ||
      bytes > (reliable ? kEventBytesPerSecond : kLiveBytesPerSecond))
    return false;
  // Recorded only once all checks have passed, so refused sends use up neither budget nor spacing.
  history_.push_back({now, data.size()});
  if (!reliable) last_accepted_ms_[command] = now;
  std::erase_if(bus.handles_, [](const std::weak_ptr<BusHost>& h) { return h.expired(); });
  for (const auto& handle : bus.handles_) {
    const auto other = handle.lock();
    if (!other || other.get() == this || other->phase_ != 2) continue;
    auto& inbox = other->inbox_[command];
    // A full inbox loses the message for that host alone; the sender still gets true.
    if (inbox.size() >= RoomMessageBus::kInboxLimit) continue;
    inbox.push_back({sender_, {data.begin(), data.end()}});
  }
  return true;
}

std::size_t BusHost::receive_message(int command, std::span<char> sender,
                                     std::span<std::uint8_t> data) {
  std::lock_guard lock(bus_->mutex_);
  const auto found = inbox_.find(command);
  if (found == inbox_.end() || found->second.empty()) return 0;
  realtime::RelayMessage message = std::move(found->second.front());
  // Removed before the size check, so a message too large for the caller's buffers cannot block
  // those behind it.
  found->second.pop_front();
  if (message.sender.size() + 1 > sender.size() || message.payload.size() > data.size()) return 0;
  std::memcpy(sender.data(), message.sender.data(), message.sender.size());
  sender[message.sender.size()] = '\0';
  std::copy(message.payload.begin(), message.payload.end(), data.begin());
  return message.payload.size();
}

std::string BusHost::status() {
  std::lock_guard lock(bus_->mutex_);
  return "{\"phase\":" + std::to_string(phase_) + "}";
}

void BusHost::set_phase(int phase) {
  std::lock_guard lock(bus_->mutex_);
  phase_ = phase;
  if (phase != 2) inbox_.clear();
}

}  // namespace transport::trtc
