// The self-check's own-stroke history steps: undo and redo through the board's own entry, and
// an edit (an enlargement or a delete) of the stroke the newest undo step names.
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

std::optional<std::string> CloudScene::ink_history(int step, Cx& cx) {
  if (step == 37 || step == 38) {
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.model.set_tool(scene::Tool::Pen);  // the first tool; ends the gesture in progress
      b.model.selection.clear();
      b.model.picked.reset();
      b.undo_redo(step == 38, bcx);
    });
    return std::nullopt;
  }
  if (step != 39 && step != 40) return std::nullopt;
  if (ink.history.undo.empty() || ink.history.undo.back().empty()) return "ink history missing";
  const Uuid target = ink.history.undo.back().front().id;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.model.set_tool(scene::Tool::Select);
    b.model.selection = {target};
    b.model.picked = target;
    if (step == 39) {
      if (!b.is_locked(target)) b.scale_selection(1.2f, bcx);
    } else {
      // The board's delete: its pending eraser deletions when there are any, else the stroke.
      b.commit_pending_erase(bcx);
    }
  });
  return std::nullopt;
}

}  // namespace cloud_scene
