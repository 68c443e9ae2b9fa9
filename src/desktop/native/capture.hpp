#pragma once
// Pictures of our own windows for the self-checks, taken in memory: the window as RGBA with its
// scale and the rows above its content, colours counted in a region of it, and a PNG written only
// where the caller asks.
#include <cstdint>
#include <filesystem>
#include <optional>

#include <QImage>

#include "desktop/gui/gui.hpp"

namespace native {

inline constexpr int kColorTolerance = 24;

struct WindowCapture {
  QImage image;       // RGBA, 8 bits a channel, the whole window
  float scale = 1;    // device pixels per logical pixel
  int top_inset = 0;  // pixel rows above the window's content
};

// Logical pixels of the window's content.
struct LogicalRect {
  float x = 0, y = 0, width = 0, height = 0;
};

std::optional<WindowCapture> capture_window_image(gui::Window& window);

// Pixels in the rectangle (cut to the picture) whose red, green and blue each lie within 24 of
// the colour 0xRRGGBB; alpha is not looked at.
std::uint64_t count_color_pixels(const WindowCapture& capture, LogicalRect rect, std::uint32_t rgb);
// The same on a fresh capture; none when none could be taken.
std::optional<std::uint64_t> window_region_has_color(gui::Window& window, LogicalRect rect,
                                                     std::uint32_t rgb);

// A PNG of the window at exactly `path`: written beside it under a temporary name, then renamed
// over it. False when it could not be captured or written.
bool save_window_capture(gui::Window& window, const std::filesystem::path& path);

// A logical point in device pixels at scale s: the integer part of v·s + 0.5.
struct DevicePoint {
  int x = 0, y = 0;
  friend bool operator==(DevicePoint, DevicePoint) = default;
};
DevicePoint device_point(double x, double y, double scale);

}  // namespace native
