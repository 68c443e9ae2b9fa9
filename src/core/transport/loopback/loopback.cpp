#include "core/transport/loopback/loopback.hpp"

#include "core/transport/loopback/vendor_user.hpp"

namespace transport::loopback {

std::expected<void, realtime::SendError> LoopbackTransport::send(
    realtime::MessageKind kind, bool, std::span<const std::uint8_t> payload) {
  const auto stream = static_cast<std::size_t>(kind);
  if (stream >= kStreams) return std::unexpected(realtime::SendError::InvalidSize);
  if (payload.size() > kMessageLimit) oversized_.fetch_add(1);
  std::lock_guard lock(outbox_->mutex);
  outbox_->streams[stream].push_back({own_id_, {payload.begin(), payload.end()}});
  return {};
}

std::optional<realtime::RelayMessage> LoopbackTransport::receive(realtime::MessageKind kind) {
  const auto stream = static_cast<std::size_t>(kind);
  if (stream >= kStreams) return std::nullopt;
  std::lock_guard lock(inbox_->mutex);
  auto& messages = inbox_->streams[stream];
  if (messages.empty()) return std::nullopt;
  realtime::RelayMessage message = std::move(messages.front());
  messages.pop_front();
  return message;
}

Pair linked_pair(std::string first_id, std::string second_id) {
  auto x = std::make_shared<Queue>();
  auto y = std::make_shared<Queue>();
  return {std::make_unique<LoopbackTransport>(std::move(first_id), x, y),
          std::make_unique<LoopbackTransport>(std::move(second_id), y, x)};
}

std::expected<Pair, std::string> loopback_transports(const control::room::RoomClient& first,
                                                     const control::room::RoomClient& second) {
  const auto own = [](const control::room::RoomClient& room) {
    const auto state = room.state();
    return local_vendor_user_id(state.document_value(), state.participant);
  };
  auto first_id = own(first);
  auto second_id = own(second);
  if (!first_id || !second_id) return std::unexpected(std::string(kNoBindingText));
  return linked_pair(std::move(*first_id), std::move(*second_id));
}

}  // namespace transport::loopback
