#pragma once
// What the pointer looks like over the board: the system cursor chosen from the tool and what
// lies under the pointer, the pen and eraser cursors the board draws itself, and the marks of
// the other participants' pointers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/scene/types.hpp"
#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/layout/style.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/scene/live/previews.hpp"

namespace scene {

namespace cursors {

inline constexpr std::uint32_t kPenTintTooLight = 0x4D7396;

// The pen or highlighter icon for a pen colour, where its tip is in the 24 × 24 icon, and its
// tint: the colour itself unless it is too light to see on white.
struct PenIcon {
  const char* asset;
  gui::Point tip;
  std::uint32_t tint;  // 0xRRGGBB
};
PenIcon pen_icon(std::uint32_t color);

// The handle sides (−1, 0, +1 each) of a point within 7 px of a rectangle's outline.
std::optional<std::pair<int, int>> handle_at(gui::Bounds outline, gui::Point p);
// The resize cursor for handle sides.
gui::Cursor resize_cursor(int hx, int hy);

// The name badge of a pointer mark, placed at (x, y) in its box.
gui::AnyElement name_badge(const std::string& name, float x, float y);
// Another participant's pointer mark at (x, y), element pixels: eraser, arrow or pen, named.
gui::AnyElement remote_pointer(const live::RemotePointer& mark, float x, float y);

}  // namespace cursors

namespace ink_paint {

struct CursorLayer {
  const char* asset;
  std::uint32_t tint;  // 0xRRGGBB
};
// The three stacked 34 × 34 layers of the eraser cursor, bottom first.
std::array<CursorLayer, 3> eraser_cursor_layers();
// The mark of a participant who is erasing, at (x, y) in the board element.
gui::AnyElement live_eraser_pointer(const std::string& name, float x, float y);

}  // namespace ink_paint

}  // namespace scene
