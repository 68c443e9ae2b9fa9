/*
 * Copies the colours of a logical rectangle out of a window capture. `window_pixels` takes a fresh
 * capture and hands it to `pixels_in`, which scales the rectangle to picture pixels, cuts it to
 * the picture and drops the alpha byte. No state outlives a call.
 */
#include "desktop/classroom_ink_check/window_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace classroom_ink_check {

namespace {

// A picture coordinate from a logical one: negative and NaN as 0, held at the 32-bit range.
std::uint64_t device(float logical, float scale) {
  const double v = static_cast<double>(logical) * static_cast<double>(scale);
  // Negated so that NaN, which fails the comparison, ends here too; casting it to an integer would
  // be undefined.
  if (!(v > 0)) return 0;
  return static_cast<std::uint64_t>(std::min(v, double(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

std::vector<Rgb> pixels_in(const native::WindowCapture& capture, native::LogicalRect rect) {
  const QImage& image = capture.image;
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, image.width()));
  const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, image.height()));
  const float s = capture.scale;
  // Start and size are cut separately: at scale 2, x 10.3 and width 5.4 give 20 and 10, so columns
  // 20 to 29.
  const std::uint64_t x0 = device(rect.x, s);
  const std::uint64_t x1 = std::min(width, x0 + device(rect.width, s));
  // The inset already counts picture pixels and is added unscaled.
  const std::uint64_t y0 =
      static_cast<std::uint64_t>(std::max(0, capture.top_inset)) + device(rect.y, s);
  const std::uint64_t y1 = std::min(height, y0 + device(rect.height, s));
  std::vector<Rgb> out;
  if (x1 <= x0 || y1 <= y0) return out;
  const QImage rgba = image.format() == QImage::Format_RGBA8888
                          ? image
                          : image.convertToFormat(QImage::Format_RGBA8888);
  out.reserve((x1 - x0) * (y1 - y0));
  for (std::uint64_t y = y0; y < y1; ++y) {
    const uchar* row = rgba.constScanLine(static_cast<int>(y));
    for (std::uint64_t x = x0; x < x1; ++x) {
      const uchar* p = row + x * 4;
      out.push_back({p[0], p[1], p[2]});
    }
  }
  return out;
}

std::optional<std::vector<Rgb>> window_pixels(gui::Window& window, native::LogicalRect rect) {
  const auto capture = native::capture_window_image(window);
  if (!capture) return std::nullopt;
  return pixels_in(*capture, rect);
}

}  // namespace classroom_ink_check
