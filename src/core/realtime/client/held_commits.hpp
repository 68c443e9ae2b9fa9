#pragma once
// A student's commits that came ahead of a gap in the teacher's line, by sequence, until the
// missing ones fill it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "core/base/json.hpp"

namespace realtime::client {

inline constexpr std::size_t kMaxHeld = 64;

struct HeldCommits {
  std::map<std::uint64_t, base::json::Json> by_sequence;

  // Holds a commit; with kMaxHeld held, the furthest one gives way.
  void hold(std::uint64_t sequence, const base::json::Json& message);
  // The commit held for the sequence, no longer held.
  std::optional<base::json::Json> take(std::uint64_t sequence);
  // Drops the commits up to and including the sequence: the document has them.
  void drop_through(std::uint64_t sequence);
  void clear() { by_sequence.clear(); }
  std::size_t size() const { return by_sequence.size(); }
  bool empty() const { return by_sequence.empty(); }
  bool contains(std::uint64_t sequence) const { return by_sequence.contains(sequence); }
};

}  // namespace realtime::client
