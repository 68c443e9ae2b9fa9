#pragma once
// The teacher's broadcast commits, newest last, kept for replaying to a peer that fell behind:
// bounded by count and by encoded size, the oldest giving way.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "core/base/json.hpp"

namespace realtime::client {

inline constexpr std::size_t kMaxHistory = 2048;
inline constexpr std::size_t kMaxHistoryBytes = 4'194'304;

struct ReplayHistory {
  std::deque<base::json::Json> messages;
  std::size_t bytes = 0;  // the messages' encoded size

  void record(base::json::Json message);
  // The sequence of the oldest commit it can replay.
  std::optional<std::uint64_t> start() const;
  std::size_t size() const { return messages.size(); }
  bool empty() const { return messages.empty(); }
};

}  // namespace realtime::client
