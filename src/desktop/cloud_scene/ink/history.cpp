#include "desktop/cloud_scene/ink/history.hpp"

#include <algorithm>

namespace cloud_scene::ink {

namespace {
void push_bounded(std::deque<HistoryStep>& list, HistoryStep step) {
  list.push_back(std::move(step));
  while (list.size() > kMaxHistorySteps) list.pop_front();
}
bool names(const HistoryStep& step, const Uuid& id) {
  return std::ranges::any_of(step, [&](const HistoryEntry& e) { return e.id == id; });
}
}  // namespace

void InkHistory::record_step(HistoryStep commits) {
  if (commits.empty()) return;
  push_bounded(undo, std::move(commits));
  redo.clear();
}

void InkHistory::commit_pending(HistoryStep commits) {
  if (!pending) return;
  const bool was_redo = pending->redo;
  pending.reset();
  if (commits.empty()) return;
  push_bounded(was_redo ? undo : redo, std::move(commits));
}

void InkHistory::forget_object(const Uuid& id) {
  std::erase_if(undo, [&](const HistoryStep& s) { return names(s, id); });
  std::erase_if(redo, [&](const HistoryStep& s) { return names(s, id); });
}

void InkHistory::clear() {
  undo.clear();
  redo.clear();
  pending.reset();
}

void InkHistory::collect_ids(std::set<Uuid>& ids) const {
  for (const auto* list : {&undo, &redo})
    for (const HistoryStep& step : *list)
      for (const HistoryEntry& e : step) ids.insert(e.id);
  if (pending)
    for (const HistoryEntry& e : pending->step) ids.insert(e.id);
}

}  // namespace cloud_scene::ink
