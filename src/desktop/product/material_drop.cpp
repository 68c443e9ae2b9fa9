/*
 * Undoes the board's origin and pan, then its zoom: a pointer at x 250 with origin 40, pan 10 and
 * zoom 2 lands at 100.
 */
#include "desktop/product/material_drop.hpp"

#include <cmath>

namespace product {

std::optional<gui::Point> material_drop_point(gui::Point pointer, gui::Point board_origin,
                                              gui::Point pan, float zoom) {
  // A NaN zoom would slip past the comparison with zero alone, hence the finite test first.
  if (!std::isfinite(zoom) || zoom <= 0) return std::nullopt;
  const gui::Point at = pointer - board_origin - pan;
  const gui::Point point{at.x / zoom, at.y / zoom};
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  return point;
}

}  // namespace product
