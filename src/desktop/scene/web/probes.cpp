/*
 * Reads and counts pixels in captured window images, and clips element bounds to the content mask
 * for the overlay list. window_pixel takes a fresh capture and leaves the coordinate mapping to
 * capture_pixel; none of the functions keeps state between calls.
 */
#include "desktop/scene/web/probes.hpp"

#include "desktop/native/capture.hpp"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scene::web {

std::optional<Rgb> capture_pixel(const native::WindowCapture& c, float x, float y) {
  const double scale = c.scale;
  const double cx = std::max(0.0, std::floor(x * scale));
  // The inset is added after scaling because it is already in image pixels: at scale 2 with an
  // inset of 60, y = 10.4 reads row 80. Negative coordinates clamp to 0, before the inset.
  const double cy = std::max(0.0, std::floor(y * scale)) + c.top_inset;
  if (cx >= c.image.width() || cy >= c.image.height()) return std::nullopt;
  const QRgb p = c.image.pixel(static_cast<int>(cx), static_cast<int>(cy));
  return Rgb{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
             static_cast<std::uint8_t>(qBlue(p))};
}

std::optional<Rgb> window_pixel(gui::Window& window, float x, float y) {
  const auto c = native::capture_window_image(window);
  if (!c) return std::nullopt;
  return capture_pixel(*c, x, y);
}

std::uint64_t count_color_pixels(int first, int end, int row, const QImage& image,
                                 std::uint32_t reference) {
  // The end is exclusive, so a band may end exactly at the image width.
  if (first < 0 || row < 0 || row >= image.height() || end > image.width() || first >= end) {
    return 0;
  }
  const int r = static_cast<int>((reference >> 16) & 0xFF);
  const int g = static_cast<int>((reference >> 8) & 0xFF);
  const int b = static_cast<int>(reference & 0xFF);
  std::uint64_t n = 0;
  for (int x = first; x < end; ++x) {
    const QRgb p = image.pixel(x, row);
    if (std::abs(qRed(p) - r) <= kProbeTolerance && std::abs(qGreen(p) - g) <= kProbeTolerance &&
        std::abs(qBlue(p) - b) <= kProbeTolerance) {
      ++n;
    }
  }
  return n;
}

void register_overlay_rect(std::vector<gui::Bounds>& rects, gui::Bounds bounds,
                           const gui::Window& window) {
  const gui::Bounds mask = window.content_mask();
  const float left = std::max(bounds.origin.x, mask.origin.x);
  const float top = std::max(bounds.origin.y, mask.origin.y);
  const float right = std::min(bounds.right(), mask.right());
  const float bottom = std::min(bounds.bottom(), mask.bottom());
  // Bounds wholly outside the mask give a negative width or height and are dropped together with
  // empty ones.
  if (right - left > 0 && bottom - top > 0)
    rects.push_back({{left, top}, {right - left, bottom - top}});
}

}  // namespace scene::web
