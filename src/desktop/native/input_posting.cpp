#include "desktop/native/input_posting.hpp"

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <cmath>

#include "desktop/native/wexa.h"

namespace native {

namespace {
QString pixels(float v) {
  return QString::number(static_cast<long>(std::lround(v)));
}
}  // namespace

std::optional<std::string> real_input_refusal(std::intptr_t window) {
  if (window == 0) return "window handle";
  if (QGuiApplication::platformName() != "xcb") return "Unsupported desktop platform";
  return std::nullopt;
}

std::optional<std::string> post_drag(std::intptr_t window, float x, float y, float dx, float dy) {
  if (auto refused = real_input_refusal(window)) return refused;
  // xdotool goes through the XTEST extension: the server delivers the events like a mouse's.
  // Every argument is a number formed here.
  const QStringList arguments = {"mousemove",  "--window",  QString::number(window),
                                 pixels(x),    pixels(y),   "mousedown",
                                 "1",          "mousemove_relative", "--",
                                 pixels(dx),   pixels(dy),  "mouseup",
                                 "1"};
  const int code = QProcess::execute("xdotool", arguments);
  if (code == -2) return "xdotool could not be started";
  if (code != 0) return "xdotool failed with exit code " + std::to_string(code);
  return std::nullopt;
}

}  // namespace native

extern "C" int wexa_post_drag(std::intptr_t window, float x, float y, float dx, float dy) {
  return native::post_drag(window, x, y, dx, dy) ? 0 : 1;
}
