/*
 * Posts pointer moves and drags to the program's own windows by running xdotool, and reads the
 * pointer's position back through Qt. Both posting functions first ask for a refusal reason, then
 * scale the caller's window coordinates to device pixels and wait for the tool to end. An optional
 * string carries the error, so an empty one means success. The C entries at the end reduce these
 * results to numbers or drop them.
 */
#include "desktop/native/input_posting.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <cmath>

#include "desktop/native/wexa.h"

namespace native {

namespace {
// Rounds to the nearest whole number, halves away from zero, so -7.5 becomes "-8". Going through
// an integer keeps fractions and exponents out of the argument.
QString pixels(double v) {
  return QString::number(static_cast<long>(std::lround(v)));
}

// Device pixels per window pixel: X takes device pixels, callers give the window's.
double device_ratio(std::intptr_t window) {
  const QWidget* widget = QWidget::find(static_cast<WId>(window));
  return widget ? widget->devicePixelRatioF() : 1.0;
}
}  // namespace

std::optional<std::string> real_input_refusal(std::intptr_t window) {
  if (window == 0) return "window handle";
  // The handle is looked up as an X window id only once the platform is known to be X11.
  if (QGuiApplication::platformName() != "xcb") return "Unsupported desktop platform";
  // Input goes only to this program's own windows.
  if (!QWidget::find(static_cast<WId>(window))) return "window not found";
  return std::nullopt;
}

std::optional<std::string> post_mouse_move(std::intptr_t window, float x, float y) {
  if (auto refused = real_input_refusal(window)) return refused;
  const double s = device_ratio(window);
  // The arguments go to the program as a list, with no shell between. With --window the point
  // counts from that window's corner: 100 at ratio 1.5 is sent as 150.
  const int code = QProcess::execute(
      "xdotool", {"mousemove", "--window", QString::number(window), pixels(x * s), pixels(y * s)});
  // QProcess::execute gives -2 when the program cannot start and -1 when it crashes; a crash is
  // reported below as exit code -1.
  if (code == -2) return "xdotool could not be started";
  if (code != 0) return "xdotool failed with exit code " + std::to_string(code);
  return std::nullopt;
}

// The platform is not checked here, unlike when posting.
std::optional<PointerPosition> cursor_in_window(std::intptr_t window) {
  QWidget* widget = window ? QWidget::find(static_cast<WId>(window)) : nullptr;
  if (!widget) return std::nullopt;
  // On X11 Qt asks the server for the pointer; logical pixels throughout.
  const QPointF at = widget->mapFromGlobal(QCursor::pos().toPointF());
  return PointerPosition{at.x(), at.y()};
}

std::optional<std::string> post_drag(std::intptr_t window, float x, float y, float dx, float dy) {
  if (auto refused = real_input_refusal(window)) return refused;
  // xdotool goes through the XTEST extension: the server delivers the events like a mouse's.
  // Every argument is a number formed here.
  const double s = device_ratio(window);
  // One xdotool run carries out the whole chain in order, so the press, move and release stay
  // together. The "--" ends the options; without it a negative distance such as -40 would be read
  // as one.
  const QStringList arguments = {"mousemove",
                                 "--window",
                                 QString::number(window),
                                 pixels(x * s),
                                 pixels(y * s),
                                 "mousedown",
                                 "1",
                                 "mousemove_relative",
                                 "--",
                                 pixels(dx * s),
                                 pixels(dy * s),
                                 "mouseup",
                                 "1"};
  const int code = QProcess::execute("xdotool", arguments);
  if (code == -2) return "xdotool could not be started";
  if (code != 0) return "xdotool failed with exit code " + std::to_string(code);
  return std::nullopt;
}

}  // namespace native

// The optional holds an error, so 0 is success here and 1 is any refusal or failure.
extern "C" int wexa_post_drag(std::intptr_t window, float x, float y, float dx, float dy) {
  return native::post_drag(window, x, y, dx, dy) ? 0 : 1;
}

extern "C" void wexa_post_mouse_move(std::intptr_t window, double x, double y) {
  (void)native::post_mouse_move(window, static_cast<float>(x), static_cast<float>(y));
}

// Returns 1 when the position was written. Both outputs are written or neither is, so on 0 the
// caller's values are unchanged.
extern "C" int wexa_cursor_in_window(std::intptr_t window, double* x, double* y) {
  const auto at = native::cursor_in_window(window);
  if (!at || !x || !y) return 0;
  *x = at->x;
  *y = at->y;
  return 1;
}
