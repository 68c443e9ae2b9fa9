/*
 * Counts the pixels with an alpha below 255, on a given capture or on one taken for the call.
 */
#include "desktop/scene/web/see_through.hpp"

#include <algorithm>

namespace scene::web {

std::uint64_t see_through_pixel_count(const native::WindowCapture& capture) {
  // The conversion fixes the byte order, so that byte 3 of each pixel is its alpha.
  const QImage image = capture.image.convertToFormat(QImage::Format_RGBA8888);
  const int width = image.width();
  const int height = image.height();
  const int corner = std::max(0, static_cast<int>(kClearCorner * capture.scale));
  const int first_row = std::clamp(capture.top_inset, 0, height);
  std::uint64_t count = 0;
  for (int y = first_row; y < height; ++y) {
    const std::uint8_t* row = image.constScanLine(y);
    // With height 600 and corner 24, rows 576 to 599 skip their outer 24 columns.
    const bool corner_rows = y >= height - corner;
    for (int x = 0; x < width; ++x) {
      if (corner_rows && (x < corner || x >= width - corner)) continue;
      count += row[4 * x + 3] != 255;
    }
  }
  return count;
}

std::optional<std::uint64_t> see_through_pixel_count(gui::Window& window) {
  const auto capture = native::capture_window_image(window);
  if (!capture) return std::nullopt;
  return see_through_pixel_count(*capture);
}

}  // namespace scene::web
