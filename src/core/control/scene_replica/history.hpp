#pragma once
// The layout changes this participant made to board objects: where an object was before and
// after, and its revision right after. A change may only be replayed while the object is still
// exactly as the entry expects, so nobody's later change is overwritten.
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/model/board.hpp"

namespace control::scene_replica {

using model::board::Placement;

enum class Direction { undo, redo };

struct HistoryEntry {
  std::string revision;  // the object's sceneRevision after the change, as the service sent it
  std::optional<Placement> before;
  std::optional<Placement> after;
  base::Uuid id;
  bool operator==(const HistoryEntry&) const = default;
};

inline constexpr std::size_t kHistoryLimit = 128;
inline constexpr std::string_view kNothingToReplayText = "没有可撤销或重做的共享操作";
inline constexpr std::string_view kChangedSinceText = "该对象已有后续修改，未覆盖新状态";

// Both absent, or both present with the four floats equal (NaN equals nothing) and one zIndex.
bool same_placement(const std::optional<Placement>& a, const std::optional<Placement>& b);

struct SceneHistory {
  std::deque<HistoryEntry> undo;  // oldest first
  std::deque<HistoryEntry> redo;  // oldest first
  std::optional<std::pair<Direction, HistoryEntry>> in_progress;

  // A change that moved nothing is not recorded and leaves redo alone; otherwise redo empties
  // and undo keeps the newest kHistoryLimit entries.
  void record(const base::Uuid& id, const std::optional<Placement>& before,
              const std::optional<Placement>& after, std::string revision);
  // The service confirmed the prepared replay: its entry moves to the other list with the new
  // revision, and the object's last entry in each list is brought to that revision when it
  // expects the new placement.
  void complete(const base::Uuid& id, const std::optional<Placement>& placement,
                const std::string& revision);
  void forget(const base::Uuid& id);
  void clear();
};

// The target placement of an undo or redo of the last entry, checked against the object's
// current placement and revision; on a mismatch the object's entries are forgotten.
std::expected<std::optional<Placement>, std::string> history_undo_redo(
    SceneHistory& history, Direction direction, const std::optional<Placement>& current,
    std::string_view current_revision);

}  // namespace control::scene_replica
