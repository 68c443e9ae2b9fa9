/*
 * Prepares an undo or redo as a Move job in layout_edit, which next_operation hands out ahead of
 * other requests. The history check runs against the object's present placement and revision, and
 * commit finishes or drops the replay later.
 */
#include "core/control/scene_replica/layout_undo.hpp"

namespace control::scene_replica {

std::expected<void, std::string> layout_undo_redo(SceneReplica& r, Direction direction) {
  // Requires an idle replica, so the compared state includes no unsent change.
  if (r.in_flight || r.failed || r.layout_edit || !r.local_placements.empty() ||
      !r.playback_requests.empty() || !r.minimize_requests.empty())
    return std::unexpected(std::string(kUnsavedText));
  const auto& list = direction == Direction::undo ? r.history.undo : r.history.redo;
  if (list.empty()) return std::unexpected(std::string(kNoLayoutText));
  // Copied, since forget erases the entry it comes from.
  const base::Uuid id = list.back().id;
  const auto object = r.objects.find(id);
  if (object == r.objects.end()) {
    r.history.forget(id);
    return std::unexpected(std::string(kDeletedText));
  }
  const Material& m = object->second;
  auto target = history_undo_redo(r.history, direction, m.placement, m.scene_revision);
  if (!target) return std::unexpected(target.error());
  if (!*target) {
    // Nothing will be sent: the replay must not stay prepared.
    r.history.in_progress.reset();
    return std::unexpected(std::string(kNoPlacementText));
  }
  r.layout_edit = Job{.id = id,
                      .placement = *target,
                      .expected = m.scene_revision,
                      .kind = JobKind::Move,
                      .source = m.source};
  // Shows the target at once, before the service answers.
  r.local_placements.insert_or_assign(id, *target);
  return {};
}

}  // namespace control::scene_replica
