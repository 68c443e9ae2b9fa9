// Call windows over the board: each names the participant whose picture it shows and sits at a
// frame in thousandths of the board view, so it stays put while the board zooms and pans. They
// are no edits: opening and closing one records no history.
#include <algorithm>

#include "core/base/uuid.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

Id Board::open_window(const CallSource& source, std::optional<Vec2> at, Cx& cx) {
  model.finish_gesture();
  const Id id = base::Uuid::new_v4();
  const Rect frame = model.new_window_frame(at);
  model.doc.windows.push_back(
      {base::json::Json{{"roomKey", source.room}, {"userId", source.user}}, id, frame});
  objects_changed(cx);
  return id;
}

void Board::close_window(const Id& id, Cx& cx) {
  if (is_locked(id)) return;
  model.finish_gesture();
  std::erase_if(model.doc.windows, [&](const SceneWindow& w) { return w.id == id; });
  objects_changed(cx);
}

}  // namespace scene
