#pragma once
// The colours of a region of one of our windows, read from the in-memory capture: what the ink
// check compares before and after a stroke is finished. Nothing is written to disk.
#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/native/capture.hpp"

namespace classroom_ink_check {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

// The pixels of the rectangle (logical pixels of the window's content), row by row from the
// top left, cut to the picture: each product with the capture's scale is clamped at 0 and cut
// toward zero; a start past the picture's end gives an empty list.
std::vector<Rgb> pixels_in(const native::WindowCapture& capture, native::LogicalRect rect);

// The same on a fresh capture of the window; none when no capture could be taken.
std::optional<std::vector<Rgb>> window_pixels(gui::Window& window, native::LogicalRect rect);

}  // namespace classroom_ink_check
