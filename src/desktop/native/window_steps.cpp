/*
 * Works out self-check drags as plain numbers and posts them, or a single pointer move, to a
 * window's native handle. The geometry functions touch no window, so they can be checked alone;
 * the steps run them inside a window update.
 */
#include "desktop/native/window_steps.hpp"

#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"

namespace native {

namespace {

// The drag the plan gives for the window as it is now, posted to its native window.
template <class Plan>
StepResult post(gui::App& app, gui::AnyWindowHandle window, Plan plan) {
  // The error of a failed update is passed on. Success means only that the window was entered,
  // since the drag entry's own answer is dropped.
  return app.update_window(window, [&](gui::Window& w, gui::App&) {
    const PostedDrag d = plan(w);
    (void)wexa_post_drag(window_native_handle(w), d.x, d.y, d.dx, d.dy);
  });
}

}  // namespace

// From (10, 20) to (110, 50) gives {10, 20, 100, 30}: the end is stored as a distance.
PostedDrag drag_between(gui::Point from, gui::Point to) {
  return {from.x, from.y, to.x - from.x, to.y - from.y};
}

// An edge at (300, 400) gives {302, 400, -200, 0}.
PostedDrag edge_drag_left(gui::Point edge) {
  return {edge.x + 2, edge.y, -200, 0};
}

// Content of 800 x 600 is pressed at (752, 552).
PostedDrag corner_press(gui::Size content) {
  return {content.width - 48, content.height - 48, 0, 0};
}

StepResult step_pointer_move(gui::App& app, gui::AnyWindowHandle window, gui::Point to) {
  return app.update_window(window, [&](gui::Window& w, gui::App&) {
    wexa_post_mouse_move(window_native_handle(w), to.x, to.y);
  });
}

StepResult step_drag(gui::App& app, gui::AnyWindowHandle window, gui::Point from, gui::Point to) {
  return post(app, window, [&](gui::Window&) { return drag_between(from, to); });
}

StepResult step_edge_drag_left(gui::App& app, gui::AnyWindowHandle window, gui::Point edge) {
  return post(app, window, [&](gui::Window&) { return edge_drag_left(edge); });
}

StepResult step_corner_press(gui::App& app, gui::AnyWindowHandle window) {
  // The size is read inside the update, so the press follows the window's current size.
  return post(app, window, [](gui::Window& w) { return corner_press(w.viewport_size()); });
}

}  // namespace native
