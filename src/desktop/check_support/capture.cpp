/*
 * Grabs the window's widget into an RGBA image and works out how image pixels relate to widget
 * units.
 */
#include "desktop/check_support/capture.hpp"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace check_support {

std::optional<Capture> capture_window(gui::Window& window) {
  QWidget* widget = window.native_widget();
  if (!widget || widget->width() <= 0) return std::nullopt;
  QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  Capture c;
  // An image 1600 pixels wide from an 800-unit widget gives scale 2.
  c.scale = static_cast<double>(image.width()) / widget->width();
  // Rows beyond the widget's scaled height count as lying above the content.
  c.top = std::max(0, static_cast<int>(std::lround(image.height() - widget->height() * c.scale)));
  c.image = std::move(image);
  return c;
}

}  // namespace check_support
