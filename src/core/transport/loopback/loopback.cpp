/*
 * Links two rooms in memory: each end's outbox is the other's inbox, with one queue per message
 * kind. Every send passes through the fault plan the two ends share, which may drop, double or
 * hold back the message before it reaches the queue. Receiving takes the oldest message from the
 * inbox and never waits.
 */
#include "core/transport/loopback/loopback.hpp"

#include "core/transport/loopback/vendor_user.hpp"

namespace transport::loopback {

// Clears the counts and reseeds, so the same seed and sends give the same faults again. Messages
// already queued or held back stay where they are.
void FaultPlan::set(const Faults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  counts_ = {};
  random_.seed(faults.seed);
}

Faults FaultPlan::faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

FaultCounts FaultPlan::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void FaultPlan::carry(realtime::RelayMessage message, std::deque<realtime::RelayMessage>& stream,
                      std::optional<realtime::RelayMessage>& held) {
  std::lock_guard lock(mutex_);
  ++counts_.sent;
  // Draws lie in [0, 1), so a chance of 0 never strikes and a chance of 1 always does.
  std::uniform_real_distribution<double> chance(0, 1);
  // Every chance is drawn for every message, so that one seed gives one sequence of faults.
  const bool drop = chance(random_) < faults_.drop;
  const bool twice = chance(random_) < faults_.duplicate;
  const bool back = chance(random_) < faults_.reorder;
  // Emptied first, so a message is held back for one send at most. If A is held and B follows, the
  // stream gets B, A; if B is dropped, A still goes out. B cannot be held while A waits. Without a
  // further send on its stream, a held message stays undelivered.
  std::optional<realtime::RelayMessage> behind = std::exchange(held, std::nullopt);
  if (drop) {
    ++counts_.dropped;
  } else if (back && !behind) {
    ++counts_.reordered;
    held = std::move(message);
  } else {
    if (twice) {
      ++counts_.duplicated;
      stream.push_back(message);
    }
    stream.push_back(std::move(message));
  }
  if (behind) stream.push_back(std::move(*behind));
}

std::expected<void, realtime::SendError> LoopbackTransport::send(
    realtime::MessageKind kind, bool, std::span<const std::uint8_t> payload) {
  const auto stream = static_cast<std::size_t>(kind);
  // The kind indexes fixed arrays, so a value beyond them is refused here and reads as no message
  // in receive().
  if (stream >= kStreams) return std::unexpected(realtime::SendError::InvalidSize);
  if (payload.size() > kMessageLimit) oversized_.fetch_add(1);
  // The queue's lock is held while carry() takes the plan's, so the order is queue, then plan.
  // Taking them the other way round elsewhere could deadlock.
  std::lock_guard lock(outbox_->mutex);
  plan_->carry({own_id_, {payload.begin(), payload.end()}}, outbox_->streams[stream],
               outbox_->held[stream]);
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
  auto plan = std::make_shared<FaultPlan>();
  // The queues are crossed: x is the first end's inbox and the second's outbox, y the reverse.
  return {std::make_unique<LoopbackTransport>(std::move(first_id), x, y, plan),
          std::make_unique<LoopbackTransport>(std::move(second_id), y, x, plan)};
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
