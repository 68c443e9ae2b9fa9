#pragma once
// The own-stroke history as far as receipts feed it: undo and redo steps of confirmed entries,
// and the step an undo or redo job is carrying out.
#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "desktop/cloud_scene/ink/records.hpp"

namespace cloud_scene::ink {

inline constexpr std::size_t kMaxHistorySteps = 128;

using HistoryStep = std::vector<HistoryEntry>;

struct InkHistory {
  std::deque<HistoryStep> undo;
  std::deque<HistoryStep> redo;
  // The step an undo (redo false) or redo job is carrying out.
  struct Pending {
    bool redo = false;
    HistoryStep step;
  };
  std::optional<Pending> pending;

  // A new edit: a new undo step (the oldest goes past the limit); redo is emptied.
  void record_step(HistoryStep commits);
  // The undo or redo job's receipt: its step moves to the other list with the new revisions.
  void commit_pending(HistoryStep commits);
  // Every step, in both lists, with an entry for the id goes.
  void forget_object(const Uuid& id);
  void drop_pending() { pending.reset(); }
  void clear();
  // The ids the steps name.
  void collect_ids(std::set<Uuid>& ids) const;
};

}  // namespace cloud_scene::ink
