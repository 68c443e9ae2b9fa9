/*
 * Sends and receives event messages through a room host, checking each against its kind's rules
 * first. send() settles route and size, then the host's phase, then the budget of the last second,
 * and only then calls the host; history_ records what the host accepted. The connection state is
 * not cached: it is read from the host's status on each call that needs it, and a disabled
 * transport does not ask.
 */
#include "core/transport/trtc/trtc_transport.hpp"

#include <algorithm>

namespace transport::trtc {

using realtime::MessageKind;
using realtime::SendError;
using realtime::TransportState;

bool size_fits(MessageKind kind, std::size_t size) {
  switch (kind) {
    case MessageKind::LiveInk:
      return size >= 118 && size <= 910;
    case MessageKind::LivePdfView:
      return size == 136;
    case MessageKind::RealtimeEvents:
      return size >= 1 && size <= 910;
    case MessageKind::LiveText:
      return size >= 135 && size <= 910;
    case MessageKind::LivePointer:
      return size == 57;
  }
  return false;
}

std::expected<int, SendError> message_route(MessageKind kind, bool reliable, std::size_t size) {
  // A value outside the five kinds gives InvalidSize whatever the reliability flag says.
  if (static_cast<std::uint8_t>(kind) > 4) return std::unexpected(SendError::InvalidSize);
  if (reliable != (kind == MessageKind::RealtimeEvents))
    return std::unexpected(SendError::WrongReliability);
  if (!size_fits(kind, size)) return std::unexpected(SendError::InvalidSize);
  return realtime::stream_of(kind);
}

TransportState TrtcTransport::host_state() {
  const auto status = rtc_status(*host_);
  const auto phase = status.find("phase");
  // A missing, fractional or negative phase means Failed. So does unreadable status text, which
  // rtc_status() turns into an empty object.
  if (phase == status.end() || !phase->is_number_integer() ||
      (phase->is_number_integer() && !phase->is_number_unsigned() &&
       phase->get<std::int64_t>() < 0))
    return TransportState::Failed;
  const std::uint64_t p = phase->get<std::uint64_t>();
  // Clamped so that a larger phase still maps to a state: 9 becomes 4.
  return static_cast<TransportState>(std::min<std::uint64_t>(p, 4));
}

TransportState TrtcTransport::state() {
  if (!enabled_) return TransportState::Disconnected;
  return host_state();
}

std::optional<std::size_t> TrtcTransport::limits(MessageKind kind, bool reliable) {
  if (reliable != (kind == MessageKind::RealtimeEvents)) return std::nullopt;
  // These are the upper bounds of size_fits() and must change together with it; the minimum sizes
  // are not reported here.
  switch (kind) {
    case MessageKind::LivePdfView:
      return 136;
    case MessageKind::LivePointer:
      return 57;
    default:
      return 910;
  }
}

std::expected<void, SendError> TrtcTransport::send(MessageKind kind, bool reliable,
                                                   std::span<const std::uint8_t> payload) {
  const auto command = message_route(kind, reliable, payload.size());
  if (!command) return std::unexpected(command.error());
  if (!enabled_ || host_state() != TransportState::Connected)
    return std::unexpected(SendError::NotConnected);
  const std::int64_t now = clock_->steady_ms();
  while (!history_.empty() && (now - history_.front().at_ms) / 1000 >= 1) history_.pop_front();
  // history_ now holds only sends less than 1,000 ms old, so a 29th message within that time is
  // refused.
  if (history_.size() >= kMaxMessagesPerSecond) return busy(kind);
  std::size_t bytes = payload.size();
  for (const Sent& sent : history_) bytes += sent.size;
  const std::size_t budget =
      kind == MessageKind::RealtimeEvents ? kEventBytesPerSecond : kLiveBytesPerSecond;
  // The sum covers both sorts of message: with 6,900 bytes already sent, a 136-byte live view
  // makes 7,036 and is refused, while a 910-byte event makes 7,810 and fits its 15,000.
  if (bytes > budget) return busy(kind);
  // A refusal by the host itself is neither counted in busy_ nor charged to history_.
  if (!host_->send_message(*command, payload)) return std::unexpected(SendError::Busy);
  history_.push_back({now, payload.size()});
  return {};
}

std::expected<void, SendError> TrtcTransport::busy(MessageKind kind) {
  ++busy_[kind];
  return std::unexpected(SendError::Busy);
}

std::uint64_t TrtcTransport::busy_refusals(MessageKind kind) const {
  const auto found = busy_.find(kind);
  return found == busy_.end() ? 0 : found->second;
}

std::optional<realtime::RelayMessage> TrtcTransport::receive(MessageKind kind) {
  if (!enabled_ || host_state() != TransportState::Connected) return std::nullopt;
  auto message = rtc_receive_message(*host_, realtime::stream_of(kind));
  // The message has already left the host's queue, so one of the wrong size is lost, and nullopt
  // does not prove that the queue is empty.
  if (!message || !size_fits(kind, message->payload.size())) return std::nullopt;
  return message;
}

}  // namespace transport::trtc
