/*
 * Formats numbers and geometry as debug text for check sentences and picks the colour to probe for
 * a pen.
 */
#include "desktop/check_support/board_text.hpp"

#include <charconv>

namespace check_support {

std::string number_text(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string s(text, end);
  // Shortest exact digits: 442 becomes "442.0", while "0.5", "1e+20", "inf" and "nan" stay as they
  // are.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string xy_text(scene::Vec2 v) {
  return "XY { x: " + number_text(v.x) + ", y: " + number_text(v.y) + " }";
}

std::string frame_text(const scene::Rect& frame) {
  return "Frame { position: " + xy_text(frame.position) + ", size: " + xy_text(frame.size) + " }";
}

std::uint32_t pen_probe_color(std::uint32_t pen_color) {
  const std::uint32_t r = (pen_color >> 16) & 0xFF, g = (pen_color >> 8) & 0xFF,
                      b = pen_color & 0xFF;
  // Grey 200 gives 2000 and keeps its colour; white gives 2550 and takes the accent. Bits above
  // the RGB are dropped.
  return 3 * r + 6 * g + b < 2001 ? pen_color & 0xFFFFFF : kAccent;
}

}  // namespace check_support
