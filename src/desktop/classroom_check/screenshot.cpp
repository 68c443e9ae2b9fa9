/*
 * Writes PNG pictures of a check window by two routes: the window's own captured frame, or the
 * screen pixels under its geometry. Both refuse an unusable path before touching the window and
 * report failure only through their result.
 */
#include "desktop/classroom_check/screenshot.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "desktop/native/capture.hpp"
#include "desktop/native/window_handle.hpp"

namespace classroom_check {

namespace {

// The native window of ours with this handle.
QWindow* native_window(std::intptr_t handle) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (static_cast<std::intptr_t>(w->winId()) == handle) return w;
  return nullptr;
}

// A path cut short at an embedded NUL would name a different file, so such paths are refused.
bool holds_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

}  // namespace

int screen_coordinate(double value) {
  // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
  // handled first.
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
  // Clamping comes before the cast because an out-of-range double has no defined int value; -2.7
  // becomes -2.
  return static_cast<int>(std::trunc(std::clamp(value, low, high)));
}

bool save_screenshot(gui::Window& window, std::string_view path) {
  if (path.empty() || holds_nul(path)) return false;
  return native::save_window_capture(window, std::string(path));
}

bool save_screen_area(gui::Window& window, std::string_view path) {
  if (path.empty() || holds_nul(path)) return false;
  if (QGuiApplication::platformName() != "xcb") return false;
  QWindow* native = native_window(native::window_native_handle(window));
  QScreen* screen = native ? native->screen() : nullptr;
  if (!native || !screen) return false;
  const QRect area = native->geometry();
  // Window id 0 grabs from the screen itself, so anything lying over the window is in the picture
  // too.
  const QPixmap shot =
      screen->grabWindow(0, screen_coordinate(area.x()), screen_coordinate(area.y()),
                         screen_coordinate(area.width()), screen_coordinate(area.height()));
  return !shot.isNull() && shot.save(QString::fromStdString(std::string(path)), "PNG");
}

}  // namespace classroom_check
