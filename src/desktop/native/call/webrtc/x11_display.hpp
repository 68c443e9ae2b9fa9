#pragma once
// Private X connections of the screen-sharing code: each is opened and used on one thread, and
// a protocol error on one of them (a window that went away meanwhile) is recorded instead of
// ending the process as Xlib's default handler would.
#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "desktop/native/call/webrtc/x11_sources.hpp"

namespace native::call::webrtc {

struct DisplayCloser {
  void operator()(Display* d) const;
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Installs, once per process, the handler that records errors of our connections and keeps
// another connection's error (a captured window closed under GStreamer's grabber) from ending
// the program.
void guard_x11_errors();

// `name` empty: $DISPLAY. Null when no X server answers.
DisplayHandle open_display(const std::string& name);

// Scope on the current thread: failed() syncs and tells whether any request made on `d` since
// the trap began was refused.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool failed() const;

 private:
  Display* display_;
};

// Whether the window still exists (mapped or not).
bool window_exists(Display* d, std::uint64_t window);

// The window's rectangle in root coordinates; false when it is gone or not mapped.
bool window_rect(Display* d, std::uint64_t window, Rect& rect);

}  // namespace native::call::webrtc
