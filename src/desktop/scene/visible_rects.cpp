/*
 * Cuts the occluders out one after another, each from the pieces the earlier ones left.
 */
#include "desktop/scene/visible_rects.hpp"

#include <algorithm>

namespace scene {

std::vector<gui::Bounds> visible_rects(gui::Bounds rect,
                                       const std::vector<gui::Bounds>& occluders) {
  std::vector<gui::Bounds> pieces{rect};
  for (const gui::Bounds& o : occluders) {
    std::vector<gui::Bounds> next;
    next.reserve(pieces.size() + 3);
    for (const gui::Bounds& p : pieces) {
      const float left = std::max(p.left(), o.left()), top = std::max(p.top(), o.top());
      const float right = std::min(p.right(), o.right()), bottom = std::min(p.bottom(), o.bottom());
      // Rectangles that merely touch have no overlap, so the piece stays whole.
      if (!(right - left > 0) || !(bottom - top > 0)) {
        next.push_back(p);
        continue;
      }
      auto keep = [&](float x0, float y0, float x1, float y1) {
        if (x1 - x0 > 0 && y1 - y0 > 0) next.push_back({{x0, y0}, {x1 - x0, y1 - y0}});
      };
      // Above and below take the full width, the sides only the overlap's height, so pieces never
      // overlap. Cutting 40 to 60 both ways from a 100 square leaves two 100 × 40 and two 40 × 20.
      keep(p.left(), p.top(), p.right(), top);
      keep(p.left(), bottom, p.right(), p.bottom());
      keep(p.left(), top, left, bottom);
      keep(right, top, p.right(), bottom);
    }
    pieces = std::move(next);
  }
  return pieces;
}

}  // namespace scene
