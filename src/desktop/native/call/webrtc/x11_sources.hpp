#pragma once
// What can be shared on an X11 desktop: the monitors (RandR) and the top-level windows the
// window manager lists (_NET_CLIENT_LIST; without one, the mapped children of the root), each
// with a thumbnail of at most the asked size.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc {

// Screens first, then windows in the window manager's order. Empty when no X display can be
// opened (`display` empty: $DISPLAY). Thumbnails are grabbed on worker threads of their own.
std::vector<ScreenSource> x11_sources(const std::string& display, std::uint32_t thumb_width,
                                      std::uint32_t thumb_height);

// The rectangle of a window in root coordinates now; false when it is gone.
struct Rect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};
bool x11_window_rect(const std::string& display, std::uint64_t window, Rect& rect);

// Fits a BGRA picture of w × h into at most max_w × max_h, keeping its shape (area average).
std::vector<std::uint8_t> fit_bgra(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h,
                                   std::size_t stride, std::uint32_t max_w, std::uint32_t max_h,
                                   std::uint32_t& out_w, std::uint32_t& out_h);

}  // namespace native::call::webrtc
