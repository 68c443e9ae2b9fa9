#pragma once
// The window check's measures, where a rule of the check decides between pass and fail: the
// cursor's colour probe, the drag and resize tolerances and the white probe of a covered title
// bar. The steps use these; tests hold them to their edges.
#include <cstdint>
#include <optional>
#include <string>

#include "core/scene/types.hpp"
#include "desktop/check_support/board_text.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/capture.hpp"

namespace classroom_check {

using check_support::frame_text;
using check_support::kAccent;
using check_support::number_text;
using check_support::pen_probe_color;
using check_support::xy_text;

inline constexpr std::uint64_t kCursorPixels = 8;

// The 24 × 24 box, 4 left of and 22 above the pointer (window pixels).
native::LogicalRect cursor_box(gui::Point pointer);
// At least eight pixels of the colour were counted in a capture that worked.
bool cursor_shown(std::optional<std::uint64_t> count);

// |value − target| < tolerance.
bool within(float value, float target, float tolerance);
// A picture's corner dragged to 320: its width within 1 of it.
bool corner_width_holds(float width);
// A material dragged by its title bar by (60, 40) pixels, within 1 on each axis.
bool title_drag_holds(float dx, float dy);

// The white device pixels a 12 × 12 probe expects at the window's scale: ⌊(12·s)²⌋.
std::uint64_t white_expected(float scale);
// At least nine tenths of them white, in a capture that worked.
bool white_holds(std::optional<std::uint64_t> white, std::uint64_t expected);

// Debug forms of the failure sentences: "Frame { position: XY { x: 1.0, y: 2.5 }, size: … }",
// "XY { x: …, y: … }" and "Point { x: …, y: … }".
std::string point_text(gui::Point p);
std::string count_text(std::optional<std::uint64_t> count);

}  // namespace classroom_check
