/*
 * Keeps the latest messages within a count and a byte limit, dropping the oldest first, and tells
 * at which sequence they start.
 */
#include "core/realtime/client/replay_history.hpp"

namespace realtime::client {

void ReplayHistory::record(base::json::Json message) {
  bytes += base::json::dump(message).size();
  messages.push_back(std::move(message));
  // The size is worked out again from the text, so a kept message must stay unchanged or bytes
  // would drift. A single message over the byte limit is itself dropped, leaving the history
  // empty.
  const auto drop_oldest = [&] {
    bytes -= base::json::dump(messages.front()).size();
    messages.pop_front();
  };
  while (messages.size() > kMaxHistory) drop_oldest();
  while (!messages.empty() && bytes > kMaxHistoryBytes) drop_oldest();
}

std::optional<std::uint64_t> ReplayHistory::start() const {
  if (messages.empty()) return std::nullopt;
  const base::json::Json& first = base::json::member_or_null(messages.front(), "sequence");
  if (!first.is_number_unsigned()) return std::nullopt;
  return first.get<std::uint64_t>();
}

}  // namespace realtime::client
