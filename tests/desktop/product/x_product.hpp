#pragma once
// What the product window tests on a private X server share: the environment that points Qt at
// the server and the window at the tests' local service, and a colour check with a tolerance.
// Include it last: Xlib's macros would reach the headers after it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include "desktop/gui/gui.hpp"
#include "local_service.hpp"
#include "support/call/x_server.hpp"

namespace product::testing {

// Qt's xcb platform on `x`, the classroom address of `service`.
inline void use_x_server(const testing_support::XServer& x,
                         const testing_support::LocalService& service) {
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The window paints by raster; the GLX integration plugin that xcb would load only adds an
  // allocation it never frees once it is unloaded (not ours, and unnamed for the leak checker).
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
}

// Within `tolerance` steps of each channel: gradients and edges are blended.
inline ::testing::AssertionResult near(gui::Color seen, std::uint32_t expected, int tolerance) {
  const gui::Color want = gui::rgb(expected);
  if (std::abs(seen.r - want.r) <= tolerance && std::abs(seen.g - want.g) <= tolerance &&
      std::abs(seen.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof text, "seen %02X%02X%02X, wanted %06X", seen.r, seen.g, seen.b,
                expected);
  return ::testing::AssertionFailure() << text;
}

}  // namespace product::testing
