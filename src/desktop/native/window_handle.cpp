/*
 * Gets the native id behind a framework window and runs the show, close and visibility entries on
 * it. The lookup happens inside an update of the window, and the native call follows once that
 * update has ended. A window that cannot be entered gives an error or false, while one that has no
 * id ends the process.
 */
#include "desktop/native/window_handle.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "desktop/native/wexa.h"

namespace native {

namespace {
[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}
}  // namespace

std::intptr_t window_native_handle(gui::Window& window) {
  QWidget* widget = window.native_widget();
  // In Qt, winId creates the native window if the widget has none yet, so asking can have that
  // effect.
  const WId id = widget ? widget->winId() : 0;
  if (!id) fatal("window handle");
  const QString platform = QGuiApplication::platformName();
  // Matches "xcb", "offscreen" and names starting with "wayland"; any other platform aborts.
  if (platform != "xcb" && !platform.startsWith("wayland") && platform != "offscreen")
    fatal("Unsupported desktop platform");
  return static_cast<std::intptr_t>(id);
}

gui::Result<std::intptr_t> window_hwnd(gui::AnyWindowHandle window, gui::App& app) {
  return app.update_window(window,
                           [](gui::Window& w, gui::App&) { return window_native_handle(w); });
}

bool show_window(gui::AnyWindowHandle window, gui::App& app) {
  auto handle = window_hwnd(window, app);
  // A failed lookup skips the native call, and only an answer of exactly 1 counts as true.
  return handle && wexa_show_window(*handle) == 1;
}

bool close_window(gui::AnyWindowHandle window, gui::App& app) {
  auto handle = window_hwnd(window, app);
  return handle && wexa_window_close(*handle) == 1;
}

bool window_is_visible(gui::AnyWindowHandle window, gui::App& app) {
  auto handle = window_hwnd(window, app);
  return handle && wexa_window_is_visible(*handle) == 1;
}

void window_colour_hook(std::intptr_t handle, std::uint32_t rgb) {
  wexa_noop(handle, rgb);
}

}  // namespace native
