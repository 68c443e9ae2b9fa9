/*
 * Keeps the undo and redo lists for one participant's layout changes and decides whether the
 * newest entry may still be replayed. A replay takes two steps: history_undo_redo checks the entry
 * and parks a copy in in_progress, and complete later moves it to the opposite list. Between the
 * two the lists stay as they were, so an abandoned replay only needs in_progress reset.
 */
#include "core/control/scene_replica/history.hpp"

#include <algorithm>

namespace control::scene_replica {
namespace {

std::deque<HistoryEntry>& list_of(SceneHistory& h, Direction d) {
  return d == Direction::undo ? h.undo : h.redo;
}

// Touches just the object's newest entry, found by searching from the back, and only if it expects
// the placement now confirmed.
void refresh_last(std::deque<HistoryEntry>& list, const base::Uuid& id,
                  const std::optional<Placement>& placement, const std::string& revision,
                  bool by_after) {
  const auto last =
      std::find_if(list.rbegin(), list.rend(), [&](const HistoryEntry& e) { return e.id == id; });
  if (last == list.rend()) return;
  if (same_placement(by_after ? last->after : last->before, placement)) last->revision = revision;
}

}  // namespace

bool same_placement(const std::optional<Placement>& a, const std::optional<Placement>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;  // float == already refuses NaN
}

// A new change makes the redo entries obsolete. With 128 entries held, the next one pushes out the
// oldest.
void SceneHistory::record(const base::Uuid& id, const std::optional<Placement>& before,
                          const std::optional<Placement>& after, std::string revision) {
  if (same_placement(before, after)) return;
  redo.clear();
  undo.push_back(HistoryEntry{std::move(revision), before, after, id});
  if (undo.size() > kHistoryLimit) undo.pop_front();
}

void SceneHistory::complete(const base::Uuid& id, const std::optional<Placement>& placement,
                            const std::string& revision) {
  if (!in_progress) return;
  auto [direction, entry] = std::move(*in_progress);
  in_progress.reset();
  auto& from = list_of(*this, direction);
  auto& to = list_of(*this, direction == Direction::undo ? Direction::redo : Direction::undo);
  // The parked copy came from the back of this list, so the original is dropped there.
  if (!from.empty()) from.pop_back();
  entry.revision = revision;
  to.push_back(std::move(entry));
  // Undoing B to C puts the object back at B under a new revision, say 14. An earlier entry A to B
  // still holds revision 10 and would be refused next time, so it takes 14 here.
  refresh_last(undo, id, placement, revision, true);
  refresh_last(redo, id, placement, revision, false);
}

void SceneHistory::forget(const base::Uuid& id) {
  const auto of = [&](const HistoryEntry& e) { return e.id == id; };
  std::erase_if(undo, of);
  std::erase_if(redo, of);
}

void SceneHistory::clear() {
  undo.clear();
  redo.clear();
  in_progress.reset();
}

std::expected<std::optional<Placement>, std::string> history_undo_redo(
    SceneHistory& history, Direction direction, const std::optional<Placement>& current,
    std::string_view current_revision) {
  const auto& list = list_of(history, direction);
  if (list.empty()) return std::unexpected(std::string(kNothingToReplayText));
  // Copied, because forget below erases the element that list.back() refers to.
  const HistoryEntry entry = list.back();
  // An undo starts from where the change ended, a redo from where it began. The revision text must
  // match too, so an object moved away and back by someone else is still refused.
  const auto& expected = direction == Direction::undo ? entry.after : entry.before;
  const bool unchanged =
      current ? expected && same_placement(expected, current) && current_revision == entry.revision
              : !expected;
  if (!unchanged) {
    history.forget(entry.id);
    return std::unexpected(std::string(kChangedSinceText));
  }
  history.in_progress.emplace(direction, entry);
  return direction == Direction::undo ? entry.before : entry.after;
}

}  // namespace control::scene_replica
