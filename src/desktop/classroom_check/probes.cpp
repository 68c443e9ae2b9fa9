/*
 * Turns measurements into pass-or-fail answers and failure text, using nothing but the arguments,
 * so each edge can be tried without a window.
 */
#include "desktop/classroom_check/probes.hpp"

#include <charconv>
#include <cmath>

namespace classroom_check {

native::LogicalRect cursor_box(gui::Point pointer) {
  return {pointer.x - 4, pointer.y - 22, 24, 24};
}

bool cursor_shown(std::optional<std::uint64_t> count) {
  return count && *count >= kCursorPixels;
}

bool within(float value, float target, float tolerance) {
  // Strict, so a width of exactly 321 fails against 320 with tolerance 1, and a NaN fails too.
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
  // At scale 1.25 the side is 15 and the result 225; at 1.3 it is 243.36, floored to 243.
  return static_cast<std::uint64_t>(std::floor(side * side));
}

bool white_holds(std::optional<std::uint64_t> white, std::uint64_t expected) {
  // Integer form of white / expected >= 0.9: for 144 expected, 130 passes (1300 >= 1296) and 129
  // fails.
  return white && *white * 10 >= expected * 9;
}

std::string point_text(gui::Point p) {
  return "Point { x: " + number_text(p.x) + ", y: " + number_text(p.y) + " }";
}

std::string count_text(std::optional<std::uint64_t> count) {
  return count ? "Some(" + std::to_string(*count) + ")" : "None";
}

}  // namespace classroom_check
