#include "core/realtime/client/held_commits.hpp"

#include <iterator>

namespace realtime::client {

void HeldCommits::hold(std::uint64_t sequence, const base::json::Json& message) {
  // The commits nearest the document are kept: a catch-up replays them while the teacher's
  // fresh commits, far ahead, keep arriving and would otherwise fill every place.
  if (by_sequence.size() >= kMaxHeld && !by_sequence.contains(sequence)) {
    if (sequence > by_sequence.rbegin()->first) return;
    by_sequence.erase(std::prev(by_sequence.end()));
  }
  by_sequence[sequence] = message;
}

std::optional<base::json::Json> HeldCommits::take(std::uint64_t sequence) {
  const auto found = by_sequence.find(sequence);
  if (found == by_sequence.end()) return std::nullopt;
  base::json::Json message = std::move(found->second);
  by_sequence.erase(found);
  return message;
}

void HeldCommits::drop_through(std::uint64_t sequence) {
  std::erase_if(by_sequence, [&](const auto& entry) { return entry.first <= sequence; });
}

}  // namespace realtime::client
