/*
 * Makes the source bins that feed a screen share, each with one "src" pad. A registered factory
 * serves real targets, while synthetic targets, or an empty factory, get a videotestsrc whose
 * black pictures are painted over by a pad probe. The fed source is an appsrc in a bin, filled
 * from outside. The factory is shared by the whole process and is read and replaced under one
 * lock.
 */
#include "desktop/native/call/webrtc/screen_source.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "desktop/native/call/host.hpp"

namespace native::call::webrtc {
namespace {

std::mutex factory_lock;

// A function-local static is built at first use, so a factory may be registered while other
// statics are still being initialised.
ScreenSourceFactory& factory_slot() {
  static ScreenSourceFactory factory;
  return factory;
}

// Wraps `element` in a bin whose "src" pad is the element's.
GstElement* in_bin(GstElement* element, const char* pad_name) {
  GstElement* bin = gst_bin_new(nullptr);
  gst_bin_add(GST_BIN(bin), element);
  GstPad* pad = gst_element_get_static_pad(element, pad_name);
  // The ghost pad keeps its own reference to the inner pad, so ours can go.
  gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
  gst_object_unref(pad);
  return bin;
}

// Paints the test screen into each picture the paced test source makes.
GstPadProbeReturn paint_screen(GstPad*, GstPadProbeInfo* info, gpointer counter) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (buffer == nullptr) return GST_PAD_PROBE_OK;
  buffer = gst_buffer_make_writable(buffer);
  // Making the buffer writable may replace it with a copy, so the probe must hand the new pointer
  // back downstream.
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  auto* n = static_cast<std::uint64_t*>(counter);
  const auto picture = synthetic_screen_picture((*n)++);
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun.
    std::memcpy(map.data, picture.data(), std::min<std::size_t>(map.size, picture.size()));
    gst_buffer_unmap(buffer, &map);
  }
  return GST_PAD_PROBE_OK;
}

}  // namespace

void set_screen_source_factory(ScreenSourceFactory factory) {
  const std::lock_guard guard(factory_lock);
  factory_slot() = std::move(factory);
}

GstElement* make_screen_source(const ShareTarget& target, std::uint32_t fps) {
  ScreenSourceFactory factory;
  {
    const std::lock_guard guard(factory_lock);
    // The factory is copied under the lock and called outside it, so a slow capture start does not
    // block registration.
    factory = factory_slot();
  }
  if (factory && target.kind != ShareTarget::Kind::synthetic) return factory(target, fps);
  return make_synthetic_screen_source(fps);
}

GstElement* make_synthetic_screen_source(std::uint32_t fps) {
  // The rate is clamped to 1..60, so 0 becomes 1/1 and 120 becomes 60/1.
  const std::string desc =
      "videotestsrc is-live=true pattern=black ! capsfilter "
      "caps=video/x-raw,format=I420,width=1280,height=720,framerate=" +
      std::to_string(std::clamp<std::uint32_t>(fps, 1, 60)) + "/1";
  GError* error = nullptr;
  // TRUE exposes the capsfilter's unlinked pad as the bin's "src". The parser can report an error
  // and still return a bin, so the bin decides below.
  GstElement* bin = gst_parse_bin_from_description(desc.c_str(), TRUE, &error);
  if (error != nullptr) g_error_free(error);
  if (bin == nullptr) return nullptr;
  GstPad* src = gst_element_get_static_pad(bin, "src");
  // The counter lives as long as the probe, whose destroy callback deletes it.
  gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, paint_screen, new std::uint64_t{0},
                    [](gpointer n) { delete static_cast<std::uint64_t*>(n); });
  gst_object_unref(src);
  return bin;
}

GstElement* make_fed_screen_source() {
  GstElement* feed = gst_element_factory_make("appsrc", "feed");
  if (feed == nullptr) return nullptr;
  g_object_set(feed, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, nullptr);
  return in_bin(feed, "src");
}

}  // namespace native::call::webrtc
