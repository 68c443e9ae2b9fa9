/*
 * Renders one of the program's own widgets into an RGBA image in memory, then counts the pixels
 * near a colour in a region of it or writes it out as a PNG. The scale and top inset measured at
 * capture let the counter turn logical coordinates into image rows and columns. Saving goes
 * through the C entry, which finds the widget again from its window id. Qt widgets belong to the
 * GUI thread, so captures must run there.
 */
#include "desktop/native/capture.hpp"

#include <QBuffer>
#include <QImageWriter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/private_file.hpp"
#include "desktop/native/wexa.h"

namespace native {

namespace {

std::optional<WindowCapture> capture_widget(QWidget* widget) {
  if (!widget || widget->width() <= 0 || widget->height() <= 0) return std::nullopt;
  QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  WindowCapture c;
  // Measured from the picture itself: a widget 800 wide that gives 1200 columns has scale 1.5. If
  // it is 600 high, rows beyond 900 count as the inset.
  c.scale = static_cast<float>(image.width()) / static_cast<float>(widget->width());
  c.top_inset =
      std::max(0, static_cast<int>(std::lround(image.height() - widget->height() * c.scale)));
  c.image = std::move(image);
  return c;
}

// The PNG beside `path` under a temporary name, then renamed over it; into a folder that exists,
// since nothing but that one file is written.
bool write_png(const QImage& image, const std::filesystem::path& path) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  if (!path.has_filename() || !std::filesystem::is_directory(folder, ec)) return false;
  // Encoded in memory first, so a failed encoding leaves the file at `path` untouched.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!QImageWriter(&buffer, "png").write(image)) return false;
  return base::replace_file(folder, path.filename().string(),
                            std::string_view(png.constData(), static_cast<std::size_t>(png.size())))
      .has_value();
}

}  // namespace

std::optional<WindowCapture> capture_window_image(gui::Window& window) {
  return capture_widget(window.native_widget());
}

std::uint64_t count_color_pixels(const WindowCapture& c, LogicalRect rect, std::uint32_t rgb) {
  const float s = c.scale;
  // Each product clamped to 0 and then cut toward zero.
  const auto cut = [](float v) { return static_cast<long long>(std::max(0.0f, v)); };
  const long long width = c.image.width(), height = c.image.height();
  // Start and size are cut separately: at scale 1.5, x 10.5 and width 3 become 15 and 4, so
  // columns 15 to 18 are read. A region wholly past the edge counts nothing.
  const long long x0 = cut(rect.x * s), x1 = std::min(width, x0 + cut(rect.width * s));
  const long long y0 = cut(rect.y * s) + c.top_inset,
                  y1 = std::min(height, y0 + cut(rect.height * s));
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  std::uint64_t n = 0;
  for (long long y = y0; y < y1; ++y) {
    const uchar* row = c.image.constScanLine(static_cast<int>(y));
    for (long long x = x0; x < x1; ++x) {
      // RGBA8888 fixes the byte order as red, green, blue, alpha on every machine; another image
      // format would break these offsets.
      const uchar* p = row + x * 4;
      if (std::abs(p[0] - r) <= kColorTolerance && std::abs(p[1] - g) <= kColorTolerance &&
          std::abs(p[2] - b) <= kColorTolerance)
        ++n;
    }
  }
  return n;
}

// Zero means a picture was taken and no pixel matched; only an empty result means there was no
// picture.
std::optional<std::uint64_t> window_region_has_color(gui::Window& window, LogicalRect rect,
                                                     std::uint32_t rgb) {
  const auto capture = capture_window_image(window);
  if (!capture) return std::nullopt;
  return count_color_pixels(*capture, rect, rgb);
}

bool save_window_capture(gui::Window& window, const std::filesystem::path& path) {
  QWidget* widget = window.native_widget();
  // The C entry reads up to the first NUL, so a path holding one would name a different file.
  const std::string text = path.string();
  if (!widget || text.find('\0') != std::string::npos) return false;
  return wexa_capture_window(static_cast<std::intptr_t>(widget->winId()), text.c_str()) == 1;
}

// For example 3 at scale 1.5 gives 4.5 + 0.5, so 5; 5 at 1.25 gives 6.75, so 6.
DevicePoint device_point(double x, double y, double scale) {
  return {static_cast<int>(x * scale + 0.5), static_cast<int>(y * scale + 0.5)};
}

}  // namespace native

extern "C" int wexa_capture_window(std::intptr_t window, const char* path) {
  if (window == 0 || path == nullptr || *path == '\0') return 0;
  // Only this program's own windows are captured.
  const auto capture = native::capture_widget(QWidget::find(static_cast<WId>(window)));
  return capture && native::write_png(capture->image, std::filesystem::path(path)) ? 1 : 0;
}
