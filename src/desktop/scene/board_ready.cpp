// Whether the board has drawn what it holds: the settled check of the shared board reads these.
#include <algorithm>

#include "desktop/scene/board.hpp"

namespace scene {

bool Board::all_ink_ready() const {
  const ink_tiles::ReadinessStamp stamp{model.doc.objects.cursor(), model.doc.objects.version(),
                                        ink_.tessellations.size(),  ink_.meshes.size(),
                                        ink_.tiled_ids.id_count(),  ink_.readiness_drops,
                                        ink_.tiled_ids.losses()};
  if (ink_.all_ready && ink_.all_ready->stamp == stamp) return ink_.all_ready->ready;
  const bool ready = std::ranges::all_of(model.doc.objects, [&](const SceneObject& object) {
    return !object.as<InkContent>() || ink_object_ready(object.id);
  });
  ink_.all_ready = ink_tiles::InkCache::AllReady{stamp, ready};
  return ready;
}

std::optional<std::vector<const SceneObject*>> Board::drawn_objects() const {
  // The layout borrows the document's objects: only a layout of the current document and view
  // may be read.
  if (!layout_.source ||
      !(*layout_.source == VisibleLayout::Source::of(model.doc, model.pan, model.zoom, bounds)))
    return std::nullopt;
  std::vector<const SceneObject*> drawn;
  drawn.reserve(layout_.visible.size());
  for (const VisibleObject& v : layout_.visible) drawn.push_back(v.object);
  return drawn;
}

}  // namespace scene
