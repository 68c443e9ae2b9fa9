#include "desktop/native/call/webrtc/x11_display.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace native::call::webrtc {
namespace {

std::mutex displays_lock;
std::vector<Display*> displays;  // ours
thread_local bool refused = false;

int on_error(Display* d, XErrorEvent* event) {
  {
    const std::lock_guard guard(displays_lock);
    if (std::find(displays.begin(), displays.end(), d) != displays.end()) {
      refused = true;
      return 0;
    }
  }
  // Another connection of this process (GStreamer's screen grabber): Xlib's default handler
  // would end the program because a shared window was closed, so the error only ends that
  // request, which its owner then reports.
  (void)event;
  return 0;
}

}  // namespace

void DisplayCloser::operator()(Display* d) const {
  {
    const std::lock_guard guard(displays_lock);
    displays.erase(std::remove(displays.begin(), displays.end(), d), displays.end());
  }
  XCloseDisplay(d);
}

void guard_x11_errors() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(&on_error);
  });
}

DisplayHandle open_display(const std::string& name) {
  guard_x11_errors();
  Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (d == nullptr) return nullptr;
  const std::lock_guard guard(displays_lock);
  displays.push_back(d);
  return DisplayHandle(d);
}

ErrorTrap::ErrorTrap(Display* d) : display_(d) {
  XSync(d, False);
  refused = false;
}

ErrorTrap::~ErrorTrap() {
  refused = false;
}

bool ErrorTrap::failed() const {
  XSync(display_, False);
  return refused;
}

}  // namespace native::call::webrtc
