#pragma once
// Pictures of a check window, taken in this process and never by running another program: the
// window's own frame (what every check's screenshot is), or its area of the screen as the
// display server holds it (what a product step compares with).
#include <string_view>

#include "desktop/gui/gui.hpp"

namespace classroom_check {

// A whole screen coordinate: fractions dropped toward zero, held at the 32-bit range, NaN as 0.
int screen_coordinate(double value);

// A PNG of the window's own frame at `path`; false when it could not be captured or written, or
// when the path holds a NUL byte. Prints nothing: the caller writes the screenshot line.
bool save_screenshot(gui::Window& window, std::string_view path);

// A PNG of the window's area of the screen, grabbed from the X server in this process; false for
// a path holding a NUL byte, off X11, or when nothing was written.
bool save_screen_area(gui::Window& window, std::string_view path);

}  // namespace classroom_check
