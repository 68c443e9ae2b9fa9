#pragma once
// The in-process capture of our own window's frame, which the self-checks' pixel probes and
// screenshots read: never a program found on PATH.
#include <optional>

#include <QImage>

#include "desktop/gui/gui.hpp"

namespace check_support {

// The window as an RGBA image with its scale and the rows above its content.
struct Capture {
  QImage image;
  double scale = 1;
  int top = 0;
};
std::optional<Capture> capture_window(gui::Window& window);

}  // namespace check_support
