#pragma once
// Native window handles of framework windows, the window lookup they go through, and class
// windows whose close requests go to their room view first.
#include <cstdint>
#include <functional>

#include "desktop/gui/gui.hpp"

namespace native {

// The system's id of the window, inside an update of it. Fatal when there is none.
std::intptr_t window_native_handle(gui::Window& window);
// Enters the window as an update: "window not found" when it is closed or being updated.
gui::Result<std::intptr_t> window_hwnd(gui::AnyWindowHandle window, gui::App& app);

// Window operations for callers that keep only a framework handle; a window that is not found
// is dropped quietly (false).
bool show_window(gui::AnyWindowHandle window, gui::App& app);
bool close_window(gui::AnyWindowHandle window, gui::App& app);
bool window_is_visible(gui::AnyWindowHandle window, gui::App& app);

// The platform's window-colour hook (nothing on this platform).
void window_colour_hook(std::intptr_t handle, std::uint32_t rgb);

// Asked on every close request of a class window while its room view exists: true when the
// view took the request (it asks, or it leaves the room), false when the view is gone.
using CloseRouter = std::function<bool(gui::App&)>;

// Opens a class window: its handle and the colour hook first, then the close routing, then its
// content.
template <class V, class F>
gui::WindowHandle<V> open_window_with_hook(gui::App& app, const gui::WindowOptions& options,
                                           CloseRouter route_close, F&& build_root) {
  return app.open_window<V>(options, [&](gui::Window& window, gui::App& a) {
    window_colour_hook(window_native_handle(window), 0x24282D);
    window.on_should_close(
        [route = std::move(route_close)](gui::Window&, gui::App& inner) { return !route(inner); });
    return build_root(window, a);
  });
}

}  // namespace native
