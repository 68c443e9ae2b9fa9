#pragma once
// Whether a captured window lets the desktop show through: its pixels below the caption rows
// that are not fully opaque, except in the two bottom corner squares that a rounded window frame
// leaves clear.
#include <cstdint>
#include <optional>

#include "desktop/gui/gui.hpp"
#include "desktop/native/capture.hpp"

namespace scene::web {

// The side of a bottom corner square at scale 1, in logical pixels.
inline constexpr float kClearCorner = 12;

// Pixels of the capture below its `top_inset` rows whose alpha is not 255, outside the squares of
// 12 × scale pixels (truncated) at the bottom-left and bottom-right corners.
std::uint64_t see_through_pixel_count(const native::WindowCapture& capture);
// The same on a fresh capture of the window; none when none could be taken.
std::optional<std::uint64_t> see_through_pixel_count(gui::Window& window);

}  // namespace scene::web
