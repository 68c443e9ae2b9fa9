#include "desktop/check_support/posting.hpp"

#include "desktop/check_support/failure.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"

namespace check_support {

std::intptr_t postable(gui::Window& window) {
  const std::intptr_t handle = native::window_native_handle(window);
  if (const auto refusal = native::real_input_refusal(handle)) fail(*refusal);
  // The pointer is the display server's one: our window must be the one under it.
  window.activate();
  return handle;
}

}  // namespace check_support
