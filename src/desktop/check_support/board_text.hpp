#pragma once
// What the classroom checks say of a board in their sentences and look for in its pixels: the
// debug forms of numbers, points and frames, and the colour a pen's marks are probed in.
#include <cstdint>
#include <string>

#include "core/scene/types.hpp"

namespace check_support {

// The classroom's accent, which a pen too light to show is probed in.
inline constexpr std::uint32_t kAccent = 0x4D7396;

// "442.0", "XY { x: 60.0, y: 40.0 }", "Frame { position: XY { … }, size: XY { … } }".
std::string number_text(float value);
std::string xy_text(scene::Vec2 v);
std::string frame_text(const scene::Rect& frame);

// The colour a pen's cursor or stroke is looked for in: the pen's RGB unless 3R + 6G + B
// reaches 2001, then the accent.
std::uint32_t pen_probe_color(std::uint32_t pen_color);

}  // namespace check_support
