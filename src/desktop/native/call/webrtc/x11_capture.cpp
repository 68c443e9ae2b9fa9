/*
 * Builds a GStreamer bin that grabs one X11 screen region or window, limits it to the requested
 * frame rate and converts it to I420 behind a single ghost pad. Buffer probes on the grabber's own
 * pad do the extra work: a window capture gets a check that posts an error once the window is
 * gone, and a screen capture with excluded windows gets them painted black before conversion. Each
 * probe keeps its state in a heap struct that is deleted with the probe. Registering the factory
 * connects all this to the screen source code.
 */
#include "desktop/native/call/webrtc/x11_capture.hpp"

#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "desktop/native/call/webrtc/screen_source.hpp"
#include "desktop/native/call/webrtc/x11_display.hpp"

namespace native::call::webrtc {
namespace {

// Blacks the excluded windows out of a screen's pictures; runs on the grabber's thread, which
// owns the connection it opens on the first picture.
struct CutOut {
  std::string display;
  std::vector<std::uint64_t> windows;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  DisplayHandle connection;
  // Set before the first attempt to connect, so a display that cannot be opened is not tried again
  // for every picture.
  bool tried = false;
};

void fill_black(GstVideoFrame& frame, const Rect& r) {
  const int w = GST_VIDEO_FRAME_WIDTH(&frame);
  const int h = GST_VIDEO_FRAME_HEIGHT(&frame);
  // Clamping both edges keeps a window that hangs off the screen inside the picture: x = -50 with
  // width 200 becomes columns 0 to 150. A window wholly outside ends up with equal edges and is
  // skipped.
  const int x0 = std::clamp(r.x, 0, w);
  const int y0 = std::clamp(r.y, 0, h);
  const int x1 = std::clamp(r.x + r.width, 0, w);
  const int y1 = std::clamp(r.y + r.height, 0, h);
  if (x1 <= x0 || y1 <= y0) return;
  auto* pixels = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  for (int y = y0; y < y1; ++y) {
    // Rows are addressed by stride, which can be larger than width * 4. The widening cast keeps
    // the offset from being computed in int.
    std::memset(pixels + static_cast<std::ptrdiff_t>(y) * stride + x0 * 4, 0,
                static_cast<std::size_t>(x1 - x0) * 4);
  }
}

GstPadProbeReturn cut_out(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* cut = static_cast<CutOut*>(data);
  if (!cut->tried) {
    cut->tried = true;
    cut->connection = open_display(cut->display);
  }
  if (!cut->connection) return GST_PAD_PROBE_OK;
  std::vector<Rect> rects;
  for (std::uint64_t w : cut->windows) {
    Rect r;
    if (window_rect(cut->connection.get(), w, r)) {
      // window_rect answers in root coordinates, while the picture starts at the captured region's
      // origin: a window at root x 2000 on a screen that begins at 1920 is painted from column 80.
      r.x -= cut->origin_x;
      r.y -= cut->origin_y;
      rects.push_back(r);
    }
  }
  if (rects.empty()) return GST_PAD_PROBE_OK;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  GstVideoInfo vinfo;
  // fill_black writes four bytes per pixel, so any other layout is passed on untouched.
  const bool known = caps != nullptr && gst_video_info_from_caps(&vinfo, caps) &&
                     GST_VIDEO_INFO_COMP_PSTRIDE(&vinfo, 0) == 4;
  if (caps != nullptr) gst_caps_unref(caps);
  if (!known) return GST_PAD_PROBE_OK;
  // The buffer may be shared, so it must be made writable before painting. That call consumes the
  // old reference and may return a different buffer, which is why the probe info has to be given
  // the result.
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstVideoFrame frame;
  if (gst_video_frame_map(&frame, &vinfo, buffer, GST_MAP_WRITE)) {
    for (const Rect& r : rects) fill_black(frame, r);
    gst_video_frame_unmap(&frame);
  }
  return GST_PAD_PROBE_OK;
}

GstElement* caps_filter(const std::string& text) {
  GstElement* f = gst_element_factory_make("capsfilter", nullptr);
  if (f == nullptr) return nullptr;
  GstCaps* caps = gst_caps_from_string(text.c_str());
  g_object_set(f, "caps", caps, nullptr);
  // The element's property holds its own reference to the caps, so the local one is released here.
  gst_caps_unref(caps);
  return f;
}

// Ends a window's capture once the window is gone: the grabber itself goes on with empty
// pictures. Checked a few times a second on the grabber's thread.
struct Watch {
  std::string display;
  std::uint64_t window = 0;
  GstElement* grabber = nullptr;  // not owned: the probe lives on its pad
  DisplayHandle connection;
  bool tried = false;
  bool gone = false;
  std::uint64_t frames = 0;
};

GstPadProbeReturn watch_window(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  if (w->gone) return GST_PAD_PROBE_DROP;
  // Looks on pictures 0, 4, 8 and so on, since the check waits for replies from the X server: at
  // 20 frames per second that makes five checks a second.
  if (w->frames++ % 4 != 0) return GST_PAD_PROBE_OK;
  if (!w->tried) {
    w->tried = true;
    w->connection = open_display(w->display);
  }
  if (!w->connection) return GST_PAD_PROBE_OK;
  if (window_exists(w->connection.get(), w->window)) return GST_PAD_PROBE_OK;
  // From here on every picture is dropped at the top of the probe, so the error is posted once.
  w->gone = true;
  GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND,
                                      "the shared window was closed");
  gst_element_post_message(w->grabber,
                           gst_message_new_error(GST_OBJECT(w->grabber), error, nullptr));
  g_error_free(error);
  return GST_PAD_PROBE_DROP;
}

}  // namespace

GstElement* make_x11_capture_bin(const std::string& display, const ShareTarget& target,
                                 std::uint32_t fps) {
  const bool window = target.kind == ShareTarget::Kind::window;
  // A zero rate could not limit the grabber, and x11_sources numbers its screens from 1, so a zero
  // handle names nothing.
  if (target.kind == ShareTarget::Kind::synthetic || fps == 0 || target.handle == 0) return nullptr;
  if (!window && (target.width == 0 || target.height == 0)) return nullptr;
  // Has to come before the grabber opens its own connection: the error handler is process-wide and
  // Xlib's threading must be set up early.
  guard_x11_errors();
  GstElement* src = gst_element_factory_make("ximagesrc", "grab");
  if (src == nullptr) return nullptr;
  if (!display.empty()) g_object_set(src, "display-name", display.c_str(), nullptr);
  g_object_set(src, "use-damage", FALSE, "show-pointer", target.capture_cursor ? TRUE : FALSE,
               nullptr);
  if (window) {
    g_object_set(src, "xid", static_cast<guint64>(target.handle), nullptr);
  } else {
    // The region's end is inclusive: x = 1920 with width 1920 gives endx 3839. The properties are
    // unsigned, so a negative start is raised to zero first.
    const auto x = static_cast<guint>(std::max(target.x, 0));
    const auto y = static_cast<guint>(std::max(target.y, 0));
    g_object_set(src, "startx", x, "starty", y, "endx", x + target.width - 1, "endy",
                 y + target.height - 1, nullptr);
  }
  GstElement* rate = caps_filter("video/x-raw,framerate=" + std::to_string(fps) + "/1");
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* out = caps_filter("video/x-raw,format=I420");
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* parts[] = {src, rate, convert, out};
  for (GstElement* e : parts) {
    if (e == nullptr) {
      // Nothing has been added to the bin yet, so each part is freed by itself. New elements carry
      // a floating reference; sinking it first turns it into one that the unref can drop. After
      // gst_bin_add_many the bin owns them, and releasing the bin is enough.
      for (GstElement* other : parts) {
        if (other != nullptr) gst_object_unref(gst_object_ref_sink(other));
      }
      gst_object_unref(gst_object_ref_sink(bin));
      return nullptr;
    }
  }
  gst_bin_add_many(GST_BIN(bin), src, rate, convert, out, nullptr);
  if (!gst_element_link_many(src, rate, convert, out, nullptr)) {
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  if (window) {
    auto* watch = new Watch{display, target.handle, src, nullptr, false, false, 0};
    GstPad* pad = gst_element_get_static_pad(src, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, watch_window, watch,
                      [](gpointer data) { delete static_cast<Watch*>(data); });
    gst_object_unref(pad);
  }
  // The probe sits before videoconvert because the pixels are still packed there; in I420 the
  // first plane has one byte per pixel and cut_out would leave it alone.
  if (!window && !target.excluded_windows.empty()) {
    auto* cut = new CutOut{display, target.excluded_windows, target.x, target.y, nullptr, false};
    GstPad* pad = gst_element_get_static_pad(src, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, cut_out, cut,
                      [](gpointer data) { delete static_cast<CutOut*>(data); });
    gst_object_unref(pad);
  }
  GstPad* last = gst_element_get_static_pad(out, "src");
  gst_element_add_pad(bin, gst_ghost_pad_new("src", last));
  gst_object_unref(last);
  return bin;
}

void use_x11_capture(const std::string& display) {
  // The display name is captured by value because the factory is called later, when the caller's
  // string may no longer exist.
  set_screen_source_factory([display](const ShareTarget& target, std::uint32_t fps) {
    return make_x11_capture_bin(display, target, fps);
  });
}

}  // namespace native::call::webrtc
