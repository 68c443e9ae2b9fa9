#pragma once
// Capture of one X11 screen or window as a GStreamer source bin: ximagesrc on the window (by
// its id) or on the screen's region, at the share's frame rate, scaled to fit the share's size
// (with borders, so a resized window keeps its shape), I420 out. While a whole screen is
// captured, the excluded windows (the class window) are blacked out of every picture.
#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc {

struct X11Target {
  std::string display;  // empty: $DISPLAY
  ScreenSource source;
  CaptureProperties properties;
  std::vector<std::uint64_t> excluded;  // windows cut out of a screen's picture
  std::uint32_t fps = 10;
  std::uint32_t max_width = 1920;
  std::uint32_t max_height = 1080;
};

// A new floating bin with one "src" pad of video/x-raw,format=I420; null when ximagesrc is
// missing or the target has no size.
GstElement* make_x11_capture_bin(const X11Target& target);

// The size the bin's pictures have: the source's size fitted into max_width × max_height,
// even on both sides.
void x11_capture_size(const X11Target& target, std::uint32_t& width, std::uint32_t& height);

}  // namespace native::call::webrtc
