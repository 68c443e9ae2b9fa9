#pragma once
// Where the sub stream's pictures come from. The publisher asks one factory for a source bin per
// share; the platform's capture registers itself here, and without it every target is the
// synthetic test screen.
#include <gst/gst.h>

#include <cstdint>
#include <functional>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc {

// A bin with one "src" pad giving live raw video (any format and size: the publisher converts
// and scales it to the encoder's size) at about `fps` pictures a second; null when the target
// cannot be captured. Called on the engine's thread; the caller owns the floating reference.
using ScreenSourceFactory =
    std::function<GstElement*(const ShareTarget& target, std::uint32_t fps)>;

// Replaces the factory for shares started from now on; an empty one restores the built-in.
void set_screen_source_factory(ScreenSourceFactory factory);

// The registered factory's source, or the synthetic screen when none is registered.
GstElement* make_screen_source(const ShareTarget& target, std::uint32_t fps);

// The moving-bar test screen (1280 × 720, the bar 8 columns further each picture), made inside
// the pipeline.
GstElement* make_synthetic_screen_source(std::uint32_t fps);

// The source of a custom-captured sub stream: an appsrc named "feed" taking the I420 pictures the
// host sends, at the size of the first.
GstElement* make_fed_screen_source();

}  // namespace native::call::webrtc
