/*
 * Starts an Xvfb child process, learns its display number through a pipe and keeps one Xlib
 * connection to it until destruction. The drawing methods use that connection without checking it,
 * so a caller asks ready() first. Windows made here are also kept in a list that is copied to a
 * root-window property on each creation and destruction, because no window manager runs here to do
 * it. Requests end in XSync, so the server has handled them by the time a method returns.
 */
#pragma once
// A private Xvfb for the screen-sharing tests: it picks its own display number (-displayfd),
// and a few client windows made on it with Xlib, listed as a window manager would list them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class XServer {
 public:
  explicit XServer(const char* geometry = "1920x1080x24") {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",   "-displayfd", fd,    "-screen", "0",
                                     geometry, "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads the number byte by byte up to the newline: "57\n" gives the name ":57". The ten
    // seconds apply to each byte, and a timeout or end of file also ends the loop.
    while (pid_ > 0 && ::poll(&p, 1, 10000) > 0) {
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
    if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
  }
  ~XServer() {
    // The connection closes before the server is killed, since Xlib ends the whole process by
    // default when it loses its server.
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ready() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }
  Display* display() const { return display_; }

  // A mapped top-level window filled with one colour (0xRRGGBB), named and owned by `pid`.
  Window window(const std::string& title, int x, int y, int w, int h, std::uint32_t rgb, long pid) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes a{};
    // The colour is used directly as a pixel value, which fits a 24-bit RGB screen such as the
    // default one.
    a.background_pixel = rgb;
    a.override_redirect = False;
    const Window w_id = XCreateWindow(display_, RootWindow(display_, screen), x, y,
                                      static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
    // The old-style name differs from the title, so a reader that takes it instead of _NET_WM_NAME
    // shows up.
    XStoreName(display_, w_id, "legacy name");
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, w_id, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits.
    const unsigned long p = static_cast<unsigned long>(pid);
    XChangeProperty(display_, w_id, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&p), 1);
    XMapWindow(display_, w_id);
    XSync(display_, False);
    windows_.push_back(w_id);
    publish();
    // Painting comes after mapping because drawing on an unmapped window is lost.
    paint(w_id, rgb);
    return w_id;
  }

  void paint(Window w, std::uint32_t rgb) {
    GC gc = XCreateGC(display_, w, 0, nullptr);
    XSetForeground(display_, gc, rgb);
    XWindowAttributes a;
    XGetWindowAttributes(display_, w, &a);
    XFillRectangle(display_, w, gc, 0, 0, static_cast<unsigned>(a.width),
                   static_cast<unsigned>(a.height));
    XFreeGC(display_, gc);
    XSync(display_, False);
  }

  // As a window manager does for a minimised window: unmapped, with the hidden state.
  void minimise(Window w) {
    // The window stays in windows_ and in the published list while minimised.
    const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
    XUnmapWindow(display_, w);
    XSync(display_, False);
  }

  void destroy(Window w) {
    XDestroyWindow(display_, w);
    std::erase(windows_, w);
    publish();
  }

  // Fills a region of the root (the desktop behind the windows).
  void paint_root(std::uint32_t rgb) {
    const Window root = DefaultRootWindow(display_);
    XSetWindowBackground(display_, root, rgb);
    // A new background shows only once the window is cleared.
    XClearWindow(display_, root);
    XSync(display_, False);
  }

 private:
  // Replaces the whole list, oldest window first; with no windows left the property holds zero
  // items.
  void publish() {
    std::vector<unsigned long> list(windows_.begin(), windows_.end());
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
    XSync(display_, False);
  }

  pid_t pid_ = 0;
  std::string name_;
  Display* display_ = nullptr;
  std::vector<Window> windows_;
};

}  // namespace testing_support
