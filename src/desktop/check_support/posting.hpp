#pragma once
// Real input posted to a check's window goes through the display server's one pointer.
#include <cstdint>

#include "desktop/gui/gui.hpp"

namespace check_support {

// The window's native handle for posted input, the window brought under the pointer; fails the
// check with the platform's refusal where real input cannot be posted.
std::intptr_t postable(gui::Window& window);

}  // namespace check_support
