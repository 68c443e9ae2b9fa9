#pragma once
// The product self-check's input steps on one of our windows: each is one update of the window
// that reads its native handle and posts real pointer input, which arrives on later turns of
// the loop. "window not found" when the window is not open.
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"

namespace native {

// A left press at (x, y), a move by (dx, dy) and the release; (0, 0) presses in place.
struct PostedDrag {
  float x = 0, y = 0, dx = 0, dy = 0;
  bool operator==(const PostedDrag&) const = default;
};

PostedDrag drag_between(gui::Point from, gui::Point to);
// From just right of the point, 200 to the left: a window edge pulled narrower.
PostedDrag edge_drag_left(gui::Point edge);
// A press in place 48 in from the lower right corner of the window's content.
PostedDrag corner_press(gui::Size content);

using StepResult = std::expected<void, std::string>;
StepResult step_pointer_move(gui::App& app, gui::AnyWindowHandle window, gui::Point to);
StepResult step_drag(gui::App& app, gui::AnyWindowHandle window, gui::Point from, gui::Point to);
StepResult step_edge_drag_left(gui::App& app, gui::AnyWindowHandle window, gui::Point edge);
StepResult step_corner_press(gui::App& app, gui::AnyWindowHandle window);

}  // namespace native
