#pragma once
// Empty placeholders over the classroom view's rectangles (where material windows cut page
// windows, for one).
#include <span>
#include <vector>

#include "desktop/gui/gui.hpp"

namespace classroom_windows {

// One empty element per rectangle, absolutely placed at its left and top with its size (pixels).
std::vector<gui::AnyElement> rect_elements(std::span<const gui::Bounds> rects);

}  // namespace classroom_windows
