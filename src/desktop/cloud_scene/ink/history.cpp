/*
 * Keeps the undo and redo lists of ink steps and carries a step from one to the other in stages.
 * prepare compares the last step with the confirmed heads and returns the plan, begin moves that
 * step into `pending`, and commit_pending puts it on the opposite list with the revisions it was
 * given. A step that no longer matches is forgotten, and a newly recorded step empties redo.
 */
#include "desktop/cloud_scene/ink/history.hpp"

#include <algorithm>

namespace cloud_scene::ink {

namespace {
// The oldest steps are dropped first when the list is over its limit.
void push_bounded(std::deque<HistoryStep>& list, HistoryStep step) {
  list.push_back(std::move(step));
  while (list.size() > kMaxHistorySteps) list.pop_front();
}
bool names(const HistoryStep& step, const Uuid& id) {
  return std::ranges::any_of(step, [&](const HistoryEntry& e) { return e.id == id; });
}
}  // namespace

// Entries that changed nothing are removed first; if none remain, redo is left as it was.
void InkHistory::record_step(HistoryStep commits) {
  std::erase_if(commits, [](const HistoryEntry& e) { return e.before == e.after; });
  if (commits.empty()) return;
  push_bounded(undo, std::move(commits));
  redo.clear();
}

void InkHistory::commit_pending(HistoryStep commits) {
  if (!pending) return;
  const bool was_redo = pending->redo;
  HistoryStep step = std::move(pending->step);
  pending.reset();
  // The step keeps its direction; its entries take the revisions the receipt gave.
  push_bounded(was_redo ? undo : redo, std::move(step));
  for (const HistoryEntry& commit : commits) {
    // Only the newest step naming the object is looked at in each list. Undoing a move from P to Q
    // commits P with a new revision: the step now on redo has P as `before`, an earlier undo step
    // may have P as `after`, and both take the revision, without which prepare would reject them.
    const auto refresh = [&](std::deque<HistoryStep>& list, bool by_after) {
      for (auto s = list.rbegin(); s != list.rend(); ++s) {
        const auto e = std::ranges::find(*s, commit.id, &HistoryEntry::id);
        if (e == s->end()) continue;
        if ((by_after ? e->after : e->before) == commit.after) e->revision = commit.revision;
        return;
      }
    };
    refresh(undo, true);
    refresh(redo, false);
  }
}

// The chosen list must not be empty. An object without a confirmed head matches only when the step
// expects no placement.
std::variant<std::vector<InkHistory::PlanItem>, std::string> InkHistory::prepare(
    bool redo_step, const std::map<Uuid, Head>& confirmed) {
  const std::deque<HistoryStep>& list = redo_step ? redo : undo;
  // A copy, because forget_object below erases this step from the list while its entries are still
  // being read.
  const HistoryStep step = list.back();
  std::vector<PlanItem> plan;
  plan.reserve(step.size());
  bool matches = true;
  for (const HistoryEntry& e : step) {
    const std::optional<Placement>& expected = redo_step ? e.before : e.after;
    const auto head = confirmed.find(e.id);
    matches =
        matches && (head == confirmed.end() ? !expected
                                            : expected && *expected == head->second.placement &&
                                                  e.revision == head->second.revision);
    plan.push_back({e.revision, redo_step ? e.after : e.before, e.id});
  }
  if (matches) return plan;
  for (const HistoryEntry& e : step) forget_object(e.id);
  return std::string(kHistoryOverwritten);
}

// Needs a non-empty list and the same direction that was given to prepare; an earlier `pending` is
// overwritten.
void InkHistory::begin(bool redo_step) {
  std::deque<HistoryStep>& list = redo_step ? redo : undo;
  pending = Pending{redo_step, std::move(list.back())};
  list.pop_back();
}

// Whole steps go, including their entries for other objects, but a `pending` step stays.
void InkHistory::forget_object(const Uuid& id) {
  std::erase_if(undo, [&](const HistoryStep& s) { return names(s, id); });
  std::erase_if(redo, [&](const HistoryStep& s) { return names(s, id); });
}

void InkHistory::clear() {
  undo.clear();
  redo.clear();
  pending.reset();
}

// Adds to `ids` without clearing it, and includes the step in `pending`, which is on neither list.
void InkHistory::collect_ids(std::set<Uuid>& ids) const {
  for (const auto* list : {&undo, &redo})
    for (const HistoryStep& step : *list)
      for (const HistoryEntry& e : step) ids.insert(e.id);
  if (pending)
    for (const HistoryEntry& e : pending->step) ids.insert(e.id);
}

}  // namespace cloud_scene::ink
