// Work the board is told to drop: gone from the list and from the history, so that no undo
// brings it back.
#include <algorithm>

#include "desktop/scene/board.hpp"

namespace scene {

void Board::discard_objects(const std::function<bool(const SceneEdit&)>& keep, const IdSet& ids,
                            Cx& cx) {
  const auto drop = [&](const SceneEdit& entry) { return !keep(entry); };
  std::erase_if(model.doc.undo_list, drop);
  std::erase_if(model.doc.redo_list, drop);
  model.doc.objects.erase_if([&](const SceneObject& o) { return ids.contains(o.id); });
  if (model.picked && ids.contains(*model.picked)) model.picked.reset();
  std::erase_if(model.selection, [&](const Id& id) { return ids.contains(id); });
  cx.notify();
}

}  // namespace scene
