#pragma once
// The parts of a rectangle that no occluder covers: the paint pass draws each thing only there,
// so nothing it draws shows through a web page window lying above it.
#include <vector>

#include "desktop/gui/layout/geometry.hpp"

namespace scene {

// Non-overlapping pieces, above, below, left and right of each overlap in that order; the
// rectangle itself, unchanged even when empty, when no occluder overlaps it.
std::vector<gui::Bounds> visible_rects(gui::Bounds rect, const std::vector<gui::Bounds>& occluders);

}  // namespace scene
