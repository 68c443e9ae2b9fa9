#include "desktop/classroom_check/probes.hpp"

#include <charconv>
#include <cmath>

namespace classroom_check {

std::uint32_t cursor_probe_color(std::uint32_t pen_color) {
  const std::uint32_t r = (pen_color >> 16) & 0xFF, g = (pen_color >> 8) & 0xFF,
                      b = pen_color & 0xFF;
  return 3 * r + 6 * g + b < 2001 ? pen_color & 0xFFFFFF : kAccent;
}

native::LogicalRect cursor_box(gui::Point pointer) {
  return {pointer.x - 4, pointer.y - 22, 24, 24};
}

bool cursor_shown(std::optional<std::uint64_t> count) {
  return count && *count >= kCursorPixels;
}

bool within(float value, float target, float tolerance) {
  return std::abs(value - target) < tolerance;
}

bool corner_width_holds(float width) {
  return within(width, 320, 1);
}

bool title_drag_holds(float dx, float dy) {
  return within(dx, 60, 1) && within(dy, 40, 1);
}

std::uint64_t white_expected(float scale) {
  const double side = 12.0 * static_cast<double>(scale);
  return static_cast<std::uint64_t>(std::floor(side * side));
}

bool white_holds(std::optional<std::uint64_t> white, std::uint64_t expected) {
  return white && *white * 10 >= expected * 9;
}

std::string number_text(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string s(text, end);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string xy_text(scene::Vec2 v) {
  return "XY { x: " + number_text(v.x) + ", y: " + number_text(v.y) + " }";
}

std::string frame_text(const scene::Rect& frame) {
  return "Frame { position: " + xy_text(frame.position) + ", size: " + xy_text(frame.size) + " }";
}

std::string point_text(gui::Point p) {
  return "Point { x: " + number_text(p.x) + ", y: " + number_text(p.y) + " }";
}

std::string count_text(std::optional<std::uint64_t> count) {
  return count ? "Some(" + std::to_string(*count) + ")" : "None";
}

}  // namespace classroom_check
