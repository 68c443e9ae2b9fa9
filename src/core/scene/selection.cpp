// Occluders and the objects a selection rectangle takes.
#include <algorithm>

#include "core/scene/document.hpp"
#include "core/scene/geometry.hpp"

namespace scene {

// Collects the frames of all objects that are not annotations and have one. The list comes out in
// ascending index order, which the binary search in hidden_above depends on.
std::vector<Occluder> SceneDocument::occluders() const {
  std::vector<Occluder> out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const SceneObject& object = objects[i];
    if (object.is_annotation()) continue;
    if (auto r = frame(object)) out.push_back({i, *r});
  }
  return out;
}

namespace {

// Whether any occluder above index k covers `area` whole.
bool hidden_above(const std::vector<Occluder>& occluders, std::size_t k, const Rect& area) {
  auto first_above = std::upper_bound(occluders.begin(), occluders.end(), k,
                                      [](std::size_t i, const Occluder& o) { return i < o.index; });
  // One occluder has to cover the area alone; two that cover half each do not hide it.
  return std::any_of(first_above, occluders.end(),
                     [&](const Occluder& o) { return contains_rect(o.rect, area); });
}

bool stroke_reaches(const InkContent& ink, const Rect& b, const Rect& reach) {
  if (!ink.points || ink.points->empty()) return false;
  const float sx = b.size.x / ink.extent.x;
  const float sy = b.size.y / ink.extent.y;
  // Growing the rectangle by half the stroke width lets the loop test bare centre lines. Under
  // uneven scaling the larger factor counts: width 4 with sx 2 and sy 1 grows it by 4.
  const Rect e = grown(reach, std::max(sx, sy) * ink.width * 0.5f);
  const auto& points = *ink.points;
  auto board = [&](Vec2 p) { return Vec2{b.position.x + p.x * sx, b.position.y + p.y * sy}; };
  // A single dot has no segment, so the loop below would never find it.
  if (points.size() == 1) return contains_point(e, board(points[0]));
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (clip_segment(board(points[i]), board(points[i + 1]), e)) return true;
  }
  return false;
}

}  // namespace

// Takes objects in list order, running the cheap rectangle tests before the walk along an ink
// stroke.
std::vector<Id> SceneDocument::ids_in_rect(const Rect& rect) const {
  const std::vector<Occluder> covers = occluders();
  std::vector<Id> out;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const SceneObject& object = objects[k];
    const auto* ink = object.as<InkContent>();
    if (!ink && !object.as<TextContent>()) continue;  // only text and ink are ever taken
    auto b = frame(object);
    if (!b) continue;
    Rect r = rect;
    if (auto clip = attachment_clip(object.attachment)) {
      if (!overlaps_strictly(r, *clip)) continue;
      // An attached object counts only within its clip, so the selection is narrowed for this
      // object alone. The overlap test comes first because intersect can return a negative size.
      r = intersect(r, *clip);
    }
    if (!overlaps_strictly(r, *b)) continue;
    // Only the part inside the selection has to be covered. An object half hidden is still taken
    // when the selection touches its uncovered half.
    if (hidden_above(covers, k, intersect(r, *b))) continue;
    if (ink && !stroke_reaches(*ink, *b, r)) continue;
    out.push_back(object.id);
  }
  return out;
}

}  // namespace scene
