#pragma once
// Windows of the app under test on a private X server: the server started and named to Qt
// before the app exists, and the server's whole screen read back as a picture.
#include <QImage>
#include <cstdlib>

#include "support/call/x_server.hpp"

namespace testing_support {

// A base that starts first: the fixture's app then opens its windows on this server.
struct OnX {
  explicit OnX(const char* geometry = "1840x720x24") : x(geometry) {
    ::setenv("DISPLAY", x.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  }
  XServer x;
};

// The root window's pixels from (0, 0), width × height, as the server holds them.
inline QImage x_screen(Display* display, int width, int height) {
  XSync(display, False);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  QImage out(width, height, QImage::Format_RGB32);
  if (image == nullptr) return out;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px)
      out.setPixel(px, py, static_cast<QRgb>(XGetPixel(image, px, py)) | 0xFF000000u);
  XDestroyImage(image);
  return out;
}

}  // namespace testing_support
