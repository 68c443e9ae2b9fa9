/*
 * Lists what can be shared on an X display and answers questions about single windows. One
 * connection first collects the monitors, or the whole root when there are none, and then the
 * top-level windows with name, state, owner and position. Up to four threads then fill in the
 * thumbnails, each over its own connection and writing to entries of a list that no longer changes
 * size. Windows can vanish at any moment, so requests that depend on one are wrapped in an
 * ErrorTrap where their failure matters. The capture code uses the window checks at the end on
 * connections it keeps open.
 */
#include "desktop/native/call/webrtc/x11_sources.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/native/call/webrtc/x11_display.hpp"

namespace native::call::webrtc {
namespace {

// Reads a 32-bit-format property; a missing one, or one of another type, gives an empty list. Xlib
// hands such items over as C longs, even where a long has 64 bits, so the data must be read as
// unsigned long and not as 32-bit integers.
std::vector<unsigned long> long_property(Display* dpy, Window w, Atom property, Atom type,
                                         long max_items = 4096) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(dpy, w, property, 0, max_items, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME. The length of 1024 counts 32-bit
// units, so up to 4096 bytes are read.
std::string window_name(Display* dpy, Window w) {
  const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &actual, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 8) {
    name.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (!name.empty()) return name;
  char* legacy = nullptr;
  if (XFetchName(dpy, w, &legacy) != 0 && legacy != nullptr) {
    name = legacy;
    XFree(legacy);
  }
  return name;
}

// Window managers mark a minimized window in different ways, so three signs are tried: not
// viewable, the hidden state in _NET_WM_STATE, and an iconic WM_STATE. The WM_STATE property has
// itself as its type, hence the atom passed twice.
bool minimized(Display* dpy, Window w, const XWindowAttributes& attributes) {
  if (attributes.map_state != IsViewable) return true;
  const Atom hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
  for (unsigned long a : long_property(dpy, w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM)) {
    if (a == hidden) return true;
  }
  const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
  const auto state = long_property(dpy, w, wm_state, wm_state, 2);
  return !state.empty() && state[0] == IconicState;
}

// The top-level windows: the window manager's list, else the mapped children of the root.
std::vector<Window> top_levels(Display* dpy, Window root) {
  std::vector<Window> out;
  for (unsigned long w :
       long_property(dpy, root, XInternAtom(dpy, "_NET_CLIENT_LIST", False), XA_WINDOW)) {
    out.push_back(static_cast<Window>(w));
  }
  if (!out.empty()) return out;
  Window root_back = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(dpy, root, &root_back, &parent, &children, &n) != 0 && children != nullptr) {
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      // Override-redirect windows are typically menus and tooltips, and InputOnly windows have no
      // pixels, so neither is offered.
      if (XGetWindowAttributes(dpy, children[i], &a) != 0 && a.c_class == InputOutput &&
          a.override_redirect == False && a.map_state == IsViewable) {
        out.push_back(children[i]);
      }
    }
    XFree(children);
  }
  return out;
}

// A thumbnail of a region of a drawable; empty when it cannot be read (a window unmapped or
// gone meanwhile, a depth other than 24 or 32 bits).
void grab(Display* dpy, Drawable d, int x, int y, int w, int h, std::uint32_t max_w,
          std::uint32_t max_h, ScreenSource& s) {
  if (w <= 0 || h <= 0 || max_w == 0 || max_h == 0) return;
  XImage* image = nullptr;
  {
    // XGetImage is refused for a window that is not viewable. The trap turns that into an empty
    // thumbnail.
    const ErrorTrap trap(dpy);
    image = XGetImage(dpy, d, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                      ZPixmap);
    if (trap.failed() && image != nullptr) {
      XDestroyImage(image);
      image = nullptr;
    }
  }
  if (image == nullptr) return;
  // In this layout the bytes of a pixel lie in memory as blue, green, red and a fourth, the order
  // fit_bgra takes. For other layouts the thumbnail stays empty.
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
    s.thumbnail =
        fit_bgra(reinterpret_cast<const std::uint8_t*>(image->data), static_cast<std::uint32_t>(w),
                 static_cast<std::uint32_t>(h), static_cast<std::size_t>(image->bytes_per_line),
                 max_w, max_h, s.thumbnail_width, s.thumbnail_height);
  }
  XDestroyImage(image);
}

}  // namespace

std::vector<std::uint8_t> fit_bgra(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h,
                                   std::size_t stride, std::uint32_t max_w, std::uint32_t max_h,
                                   std::uint32_t& out_w, std::uint32_t& out_h) {
  out_w = 0;
  out_h = 0;
  if (bgra == nullptr || w == 0 || h == 0 || max_w == 0 || max_h == 0) return {};
  // The smaller ratio keeps the proportions, and 1.0 prevents enlarging: 1920x1080 into 320x200
  // gives ratios 0.167 and 0.185, so the result is 320x180. The lower clamp below keeps very flat
  // pictures alive: 3000x2 into 300x200 would round to a height of 0 and becomes 1.
  const double scale = std::min({1.0, double(max_w) / w, double(max_h) / h});
  out_w = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(w * scale + 0.5), 1, max_w);
  out_h = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(h * scale + 0.5), 1, max_h);
  // Each source pixel adds to the output pixel it falls in: an area average.
  std::vector<std::uint32_t> sums(std::size_t{out_w} * out_h * 4, 0);
  std::vector<std::uint32_t> counts(std::size_t{out_w} * out_h, 0);
  // The output column of each source column, worked out once for all rows: from 1920 to 320 wide,
  // column 1919 lands in 319. The product is taken in 64 bits so that it cannot wrap.
  std::vector<std::uint32_t> column(w);
  for (std::uint32_t x = 0; x < w; ++x)
    column[x] = static_cast<std::uint32_t>(std::uint64_t{x} * out_w / w);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = bgra + y * stride;
    const std::size_t oy = std::size_t{y} * out_h / h;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t o = oy * out_w + column[x];
      for (int c = 0; c < 4; ++c) sums[o * 4 + c] += row[x * 4 + c];
      ++counts[o];
    }
  }
  std::vector<std::uint8_t> out(sums.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The output is never larger than the source, so each output pixel receives at least one
    // source pixel; the 1 merely guards the division.
    const std::uint32_t n = std::max<std::uint32_t>(counts[i], 1);
    for (int c = 0; c < 4; ++c) out[i * 4 + c] = static_cast<std::uint8_t>(sums[i * 4 + c] / n);
  }
  return out;
}

std::vector<ScreenSource> x11_sources(const std::string& display, std::uint32_t thumb_width,
                                      std::uint32_t thumb_height) {
  const DisplayHandle dpy = open_display(display);
  if (!dpy) return {};
  Display* d = dpy.get();
  const Window root = DefaultRootWindow(d);
  std::vector<ScreenSource> sources;

  int event_base = 0;
  int error_base = 0;
  int monitors = 0;
  XRRMonitorInfo* info = nullptr;
  if (XRRQueryExtension(d, &event_base, &error_base) != 0) {
    info = XRRGetMonitors(d, root, True, &monitors);
  }
  for (int i = 0; i < monitors; ++i) {
    ScreenSource s;
    s.type = ScreenSource::screen_type;
    // Numbered from 1 because make_x11_capture_bin refuses a zero handle.
    s.handle = static_cast<std::uint64_t>(i) + 1;
    if (char* name = info[i].name != None ? XGetAtomName(d, info[i].name) : nullptr) {
      s.name = name;
      XFree(name);
    }
    s.x = info[i].x;
    s.y = info[i].y;
    s.width = info[i].width;
    s.height = info[i].height;
    sources.push_back(std::move(s));
  }
  if (info != nullptr) XRRFreeMonitors(info);
  if (sources.empty()) {  // no RandR: the whole root is the one screen
    ScreenSource s;
    s.type = ScreenSource::screen_type;
    s.handle = 1;
    s.width = DisplayWidth(d, DefaultScreen(d));
    s.height = DisplayHeight(d, DefaultScreen(d));
    sources.push_back(std::move(s));
  }

  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  for (Window w : top_levels(d, root)) {
    XWindowAttributes a;
    {
      // The trap begins by syncing and clearing the flag, so a refusal left over from the previous
      // window is not blamed on this one.
      const ErrorTrap trap(d);
      if (XGetWindowAttributes(d, w, &a) == 0 || trap.failed()) continue;  // gone meanwhile
    }
    ScreenSource s;
    s.type = ScreenSource::window_type;
    s.handle = w;
    s.name = window_name(d, w);
    s.minimized = minimized(d, w, a);
    const auto pid = long_property(d, w, pid_atom, XA_CARDINAL, 1);
    s.owner_pid = pid.empty() ? 0 : static_cast<std::int64_t>(pid[0]);
    Window child = 0;
    int x = 0;
    int y = 0;
    // The attributes give a position relative to the parent, which is often the window manager's
    // frame, so the window's own corner is translated to root coordinates instead.
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    s.x = x;
    s.y = y;
    s.width = a.width;
    s.height = a.height;
    sources.push_back(std::move(s));
  }

  // Thumbnails, a few at a time, each worker on a connection of its own.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    const DisplayHandle own = open_display(display);
    if (!own) return;
    const Window own_root = DefaultRootWindow(own.get());
    // The atomic increment hands every index to exactly one worker, so entries need no lock. With
    // six sources, four workers take 0 to 3 and whoever finishes first takes 4. A worker that
    // could not connect takes none and leaves them to the others.
    for (std::size_t i = next++; i < sources.size(); i = next++) {
      ScreenSource& s = sources[i];
      // Screens are read from the root at the monitor's offset, windows from their own drawable at
      // 0, 0. Minimized windows have no readable picture and are skipped.
      if (s.type == ScreenSource::screen_type) {
        grab(own.get(), own_root, s.x, s.y, s.width, s.height, thumb_width, thumb_height, s);
      } else if (!s.minimized) {
        grab(own.get(), static_cast<Window>(s.handle), 0, 0, s.width, s.height, thumb_width,
             thumb_height, s);
      }
    }
  };
  std::vector<std::thread> workers;
  const std::size_t count = std::min<std::size_t>(4, sources.size());
  for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
  // The workers hold references to locals of this function, so all must end before it returns.
  for (auto& t : workers) t.join();
  return sources;
}

// Opens and closes a connection for every call; code that asks repeatedly should keep one and call
// window_rect, as cut_out does.
bool x11_window_rect(const std::string& display, std::uint64_t window, Rect& rect) {
  const DisplayHandle dpy = open_display(display);
  if (!dpy) return false;
  return window_rect(dpy.get(), window, rect);
}

// An unmapped window still has attributes and counts as existing, so watch_window does not end a
// share merely because its window was minimized.
bool window_exists(Display* d, std::uint64_t window) {
  const ErrorTrap trap(d);
  XWindowAttributes a;
  return XGetWindowAttributes(d, static_cast<Window>(window), &a) != 0 && !trap.failed();
}

bool window_rect(Display* d, std::uint64_t window, Rect& rect) {
  const ErrorTrap trap(d);
  XWindowAttributes a;
  if (XGetWindowAttributes(d, static_cast<Window>(window), &a) == 0 || trap.failed()) return false;
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(d, static_cast<Window>(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  // The window can close between the two requests, so the trap is asked again before the
  // coordinates are used. For a window that exists but is not viewable, rect is filled in although
  // the result is false.
  if (trap.failed()) return false;
  rect = {x, y, a.width, a.height};
  return a.map_state == IsViewable;
}

}  // namespace native::call::webrtc
