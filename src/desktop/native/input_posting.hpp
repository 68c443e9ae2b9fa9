#pragma once
// Real pointer input posted to one of our windows through the window system, for the
// self-checks: the events come back as ordinary window events on the next turns of the loop.
#include <cstdint>
#include <optional>
#include <string>

namespace native {

// Empty when real input can be posted to this window on this platform, else why not: "window
// handle" without one, "Unsupported desktop platform" off X11, "window not found" for a window
// that is not one of this program's.
std::optional<std::string> real_input_refusal(std::intptr_t window);

// A left press at the window point (x, y), a move by (dx, dy) and the release, all posted before
// it returns; the error names what failed.
std::optional<std::string> post_drag(std::intptr_t window, float x, float y, float dx, float dy);
// One pointer move to the window point, posted the same way.
std::optional<std::string> post_mouse_move(std::intptr_t window, float x, float y);

// The pointer's position in the window's logical pixels (negative or past the window when it is
// outside); none when it cannot be told.
struct PointerPosition {
  double x = 0, y = 0;
};
std::optional<PointerPosition> cursor_in_window(std::intptr_t window);

}  // namespace native
