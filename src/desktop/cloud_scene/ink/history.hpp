#pragma once
// The own-stroke history as far as receipts feed it: undo and redo steps of confirmed entries,
// and the step an undo or redo job is carrying out.
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/model/ink.hpp"
#include "desktop/cloud_scene/ink/records.hpp"

namespace cloud_scene::ink {

inline constexpr std::size_t kMaxHistorySteps = 128;
inline constexpr const char* kHistoryOverwritten = "该对象已有后续修改，未覆盖新状态";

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

  // One write of an undo or redo: the revision it expects, the state it restores (none: removed).
  struct PlanItem {
    std::string revision;
    std::optional<Placement> target;
    Uuid id;
  };
  // The newest step of the chosen list as writes, when every entry still matches the held heads;
  // else every step naming its strokes is forgotten and the refusal is the answer. Neither list
  // changes on success: the step moves to `pending` only once the request is sure (`begin`).
  std::variant<std::vector<PlanItem>, std::string> prepare(bool redo,
                                                           const std::map<Uuid, Head>& confirmed);
  // The newest step of the chosen list becomes the one being carried out.
  void begin(bool redo);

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
