#pragma once
// Capture of one X11 screen or window as a GStreamer source bin for the sub stream: ximagesrc on
// the window (by its id) or on the screen's region, at the share's frame rate, raw video out at
// the source's own size (the publisher scales it). While a whole screen is captured, the
// excluded windows (the class window) are blacked out of every picture where they are now.
#include <gst/gst.h>

#include <cstdint>
#include <string>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc {

// A new floating bin with one "src" pad; null when ximagesrc is missing, the target is not a
// screen or a window, or a screen has no size. `display` empty: $DISPLAY.
GstElement* make_x11_capture_bin(const std::string& display, const ShareTarget& target,
                                 std::uint32_t fps);

// Makes the sub stream's screens and windows come from this display's X11 capture (the
// synthetic target stays the test screen).
void use_x11_capture(const std::string& display);

}  // namespace native::call::webrtc
