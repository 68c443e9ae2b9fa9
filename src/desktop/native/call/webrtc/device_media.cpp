/*
 * Builds small GStreamer pipelines that end in an app sink and pass each buffer to a callback on a
 * streaming thread. The factories chain source, converters and sink, then store the callbacks,
 * connect the signal and only then start playing, because on_sample and on_message read the
 * callbacks without a lock. Errors arrive through a synchronous bus handler, so no main loop is
 * needed. The object owns its pipeline, and destroying it stops the capture.
 */
#include "desktop/native/call/webrtc/device_media.hpp"

#include <gst/app/gstappsink.h>

namespace native::call::webrtc {
namespace {

GstElement* make(const char* factory, const char* name = nullptr) {
  return gst_element_factory_make(factory, name);
}

// Links `elements` in order inside `pipe`; false (and nothing is kept) when one is missing.
bool chain(GstElement* pipe, std::initializer_list<GstElement*> elements) {
  for (GstElement* e : elements) {
    if (e == nullptr) {
      for (GstElement* other : elements) {
        // Fresh elements carry a floating reference: sinking it and then dropping it frees the
        // ones that no bin has adopted. The caller's source is consumed this way too.
        if (other != nullptr && GST_OBJECT_PARENT(other) == nullptr)
          gst_object_unref(gst_object_ref_sink(other));
      }
      return false;
    }
  }
  // From here the bin owns the elements, so after a failed link the caller only has to unref the
  // pipeline.
  for (GstElement* e : elements) gst_bin_add(GST_BIN(pipe), e);
  GstElement* prev = nullptr;
  for (GstElement* e : elements) {
    if (prev != nullptr && !gst_element_link(prev, e)) return false;
    prev = e;
  }
  return true;
}

GstElement* capsfilter(const char* caps_text) {
  GstElement* f = make("capsfilter");
  if (f == nullptr) return nullptr;
  GstCaps* caps = gst_caps_from_string(caps_text);
  g_object_set(f, "caps", caps, nullptr);
  // The filter keeps its own reference to the caps; this one is ours to drop.
  gst_caps_unref(caps);
  return f;
}

GstElement* app_sink() {
  GstElement* sink = make("appsink");
  if (sink != nullptr) {
    // Buffers are handed on as they arrive, without waiting for the clock. A slow callback costs
    // the oldest of the two queued buffers instead of stalling the source. The new-sample signal
    // is off by default, so emit-signals is essential.
    g_object_set(sink, "sync", FALSE, "max-buffers", 2, "drop", TRUE, "emit-signals", TRUE,
                 nullptr);
  }
  return sink;
}

}  // namespace

DevicePipeline::~DevicePipeline() {
  if (pipe_ == nullptr) return;
  // Going to NULL first stops the streaming threads, so on_sample can no longer run on a dying
  // object. For the same reason the object must not be destroyed from inside its own picture or
  // sound callback.
  gst_element_set_state(pipe_, GST_STATE_NULL);
  GstBus* bus = gst_element_get_bus(pipe_);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(pipe_);
}

std::unique_ptr<DevicePipeline> DevicePipeline::build(GstElement* pipe, Failed failed) {
  std::unique_ptr<DevicePipeline> p(new DevicePipeline());
  p->pipe_ = pipe;
  p->on_failed_ = std::move(failed);
  GstBus* bus = gst_element_get_bus(pipe);
  // The handler gets a raw pointer to the object, which the destructor clears before the memory
  // goes.
  gst_bus_set_sync_handler(bus, &DevicePipeline::on_message, p.get(), nullptr);
  gst_object_unref(bus);
  return p;
}

std::unique_ptr<DevicePipeline> DevicePipeline::play_pictures(GstElement* pipe, GstElement* sink,
                                                              Picture picture, Failed failed) {
  auto p = build(pipe, std::move(failed));
  p->picture_ = std::move(picture);
  g_signal_connect(sink, "new-sample", G_CALLBACK(&DevicePipeline::on_sample), p.get());
  // Returning null destroys `p`, which shuts the pipeline down. An element that posts an error
  // while failing to start has by then also triggered the failure callback. A start that completes
  // later is no failure here.
  if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return nullptr;
  return p;
}

std::unique_ptr<DevicePipeline> DevicePipeline::camera(GstElement* source, Picture picture,
                                                       Failed failed) {
  if (source == nullptr) return nullptr;
  GstElement* pipe = gst_pipeline_new("camera");
  GstElement* sink = app_sink();
  // The converters bring whatever the camera offers to one fixed format, so each picture takes 640
  // * 360 * 3 / 2 = 345600 bytes.
  if (!chain(pipe, {source, make("videoconvert"), make("videoscale"), make("videorate"),
                    capsfilter("video/x-raw,format=I420,width=640,height=360,framerate=15/1,"
                               "pixel-aspect-ratio=1/1"),
                    sink})) {
    gst_object_unref(pipe);
    return nullptr;
  }
  return play_pictures(pipe, sink, std::move(picture), std::move(failed));
}

std::unique_ptr<DevicePipeline> DevicePipeline::pictures(GstElement* bin, Picture picture,
                                                         Failed failed) {
  if (bin == nullptr) return nullptr;
  GstElement* pipe = gst_pipeline_new("pictures");
  GstElement* sink = app_sink();
  // No conversion here: the bin must already deliver I420, and the size is read from each sample's
  // caps.
  if (!chain(pipe, {bin, sink})) {
    gst_object_unref(pipe);
    return nullptr;
  }
  return play_pictures(pipe, sink, std::move(picture), std::move(failed));
}

std::unique_ptr<DevicePipeline> DevicePipeline::microphone(GstElement* source, Sound sound,
                                                           Failed failed) {
  if (source == nullptr) return nullptr;
  GstElement* pipe = gst_pipeline_new("microphone");
  GstElement* sink = app_sink();
  // Replaces the limit of 2 from app_sink: a lost picture hardly shows, but lost sound blocks
  // leave audible gaps.
  if (sink != nullptr) g_object_set(sink, "max-buffers", 50, nullptr);
  if (!chain(pipe, {source, make("audioconvert"), make("audioresample"),
                    capsfilter("audio/x-raw,format=S16LE,layout=interleaved,rate=16000,channels=1"),
                    sink})) {
    gst_object_unref(pipe);
    return nullptr;
  }
  auto p = build(pipe, std::move(failed));
  p->sound_ = std::move(sound);
  g_signal_connect(sink, "new-sample", G_CALLBACK(&DevicePipeline::on_sample), p.get());
  if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return nullptr;
  return p;
}

GstBusSyncReply DevicePipeline::on_message(GstBus*, GstMessage* message, gpointer self) {
  auto* p = static_cast<DevicePipeline*>(self);
  // The exchange lets just the first error through, even if several threads post errors at once.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && !p->failed_.exchange(true)) {
    if (p->on_failed_) p->on_failed_();
  }
  // A handler that returns GST_BUS_DROP owns the message and must release it. Nothing reads this
  // bus, so passing messages on would only pile them up.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

GstFlowReturn DevicePipeline::on_sample(GstElement* sink, gpointer self) {
  auto* p = static_cast<DevicePipeline*>(self);
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    GstCaps* caps = gst_sample_get_caps(sample);
    const GstStructure* st =
        caps != nullptr && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    gint w = 0;
    gint h = 0;
    // The size check keeps the callback from reading past a short buffer. Picture pipelines have
    // no sound_, so a picture that fails these tests is skipped.
    if (p->picture_ && st != nullptr && gst_structure_get_int(st, "width", &w) &&
        gst_structure_get_int(st, "height", &h) && w > 0 && h > 0 &&
        map.size >= std::size_t(w) * std::size_t(h) * 3 / 2) {
      // The data is valid only during the call, as the buffer is unmapped afterwards; a callback
      // must copy what it keeps.
      p->picture_(map.data, std::size_t(w) * std::size_t(h) * 3 / 2, static_cast<std::uint32_t>(w),
                  static_cast<std::uint32_t>(h));
    } else if (p->sound_) {
      // Two bytes make one mono sample: 640 bytes are 320 samples, or 20 ms at 16 kHz.
      p->sound_(reinterpret_cast<const std::int16_t*>(map.data), map.size / 2);
    }
    p->running_ = true;
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace native::call::webrtc
