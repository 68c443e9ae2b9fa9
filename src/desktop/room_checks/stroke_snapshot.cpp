/*
 * Picks the ink objects out of a board's objects and copies id, attachment and frame into plain
 * records in id order, so boards that hold the same strokes in another drawing order give equal
 * lists.
 */
#include "desktop/room_checks/stroke_snapshot.hpp"

#include <algorithm>

namespace room_checks {

std::vector<StrokeSnapshot> stroke_snapshots(std::span<const scene::SceneObject> objects) {
  std::vector<StrokeSnapshot> out;
  for (const auto& object : objects) {
    if (!object.as<scene::InkContent>()) continue;
    StrokeSnapshot s{object.id,
                     std::nullopt,
                     std::nullopt,
                     object.frame.position.x,
                     object.frame.position.y,
                     object.frame.size.x,
                     object.frame.size.y};
    // Both stay unset for a free-standing stroke, so gaining or losing a parent makes two
    // snapshots differ.
    if (object.attachment) {
      s.parent = object.attachment->parent;
      s.page = object.attachment->page;
    }
    out.push_back(s);
  }
  std::ranges::sort(out, {}, [](const StrokeSnapshot& s) { return s.id.bytes; });
  return out;
}

}  // namespace room_checks
