/*
 * Plays sound through GStreamer pipelines, one fed with PCM blocks and one reading a file. Playout
 * builds its pipeline in the constructor and keeps it running. Blocks then go in through push()
 * and pass a leaky queue, conversion and the volume stage on their way to the sink. If building or
 * starting fails, its pointers go back to null and later calls do nothing. SpeakerTest hands a
 * file to playbin and reports success once the pipeline has had time to preroll. Both take over a
 * sink given to them, use make_audio_sink() otherwise, and set loudness through apply_volume().
 */
#include "desktop/native/call/webrtc/playout.hpp"

#include <gst/app/gstappsrc.h>
#include <gst/audio/streamvolume.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace native::call::webrtc {
namespace {

// Nobody reads these pipelines' buses: let them drop their messages instead of piling up.
void drop_messages(GstElement* pipe) {
  // The pipeline holds its own reference to the bus, so the flushing state outlasts the release of
  // ours.
  GstBus* bus = gst_element_get_bus(pipe);
  gst_bus_set_flushing(bus, TRUE);
  gst_object_unref(bus);
}

}  // namespace

// A null from the first factory means the plugin is not installed. A sound server that is absent
// shows up later, when the sink changes state. The caller gets a floating reference.
GstElement* make_audio_sink() {
  if (GstElement* pulse = gst_element_factory_make("pulsesink", nullptr)) return pulse;
  return gst_element_factory_make("autoaudiosink", nullptr);
}

// The volume is a loudness scale, as the sound server's own percentages are.
void apply_volume(GstElement* sink, GstElement* volume, int percent) {
  // Out-of-range values are clamped first: 150 gives 1.0 and -5 gives 0.0.
  const double v = std::clamp(percent, 0, 100) / 100.0;
  if (sink != nullptr && GST_IS_STREAM_VOLUME(sink)) {
    gst_stream_volume_set_volume(GST_STREAM_VOLUME(sink), GST_STREAM_VOLUME_FORMAT_CUBIC, v);
    // The element before the sink goes to unity, otherwise the volume would be applied twice.
    if (volume != nullptr) g_object_set(volume, "volume", 1.0, nullptr);
    return;
  }
  if (volume != nullptr) {
    // The volume element multiplies samples, so the cubic value is turned into a linear factor: 50
    // percent is 0.5 cubic and 0.125 linear.
    g_object_set(volume, "volume",
                 gst_stream_volume_convert_volume(GST_STREAM_VOLUME_FORMAT_CUBIC,
                                                  GST_STREAM_VOLUME_FORMAT_LINEAR, v),
                 nullptr);
  }
}

Playout::Playout(int volume, GstElement* sink) {
  pipe_ = gst_pipeline_new(nullptr);
  src_ = gst_element_factory_make("appsrc", nullptr);
  GstElement* queue = gst_element_factory_make("queue", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  volume_ = gst_element_factory_make("volume", nullptr);
  sink_ = sink != nullptr ? sink : make_audio_sink();
  if (pipe_ == nullptr || src_ == nullptr || queue == nullptr || convert == nullptr ||
      resample == nullptr || volume_ == nullptr || sink_ == nullptr) {
    // Nothing is in a bin yet, so each element is released by itself. A sink given by the caller
    // is among them, since it was taken over.
    for (GstElement* e : {src_, queue, convert, resample, volume_, sink_}) {
      if (e != nullptr) gst_object_unref(e);
    }
    if (pipe_ != nullptr) gst_object_unref(pipe_);
    // Null pointers make playing() false and turn push(), set_volume() and the destructor into
    // no-ops.
    pipe_ = src_ = sink_ = volume_ = nullptr;
    return;
  }
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                      G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, 48000,
                                      "channels", G_TYPE_INT, 1, nullptr);
  // Pushed blocks carry no time of their own; do-timestamp stamps them on arrival.
  g_object_set(src_, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "caps", caps,
               nullptr);
  gst_caps_unref(caps);
  // A late block is dropped rather than the call's sound drifting behind.
  g_object_set(queue, "leaky", 2, "max-size-time", guint64{200} * GST_MSECOND, "max-size-buffers",
               0U, "max-size-bytes", 0U, nullptr);
  // Blocks are played as they arrive instead of being held until their timestamps.
  g_object_set(sink_, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(pipe_), src_, queue, convert, resample, volume_, sink_, nullptr);
  gst_element_link_many(src_, queue, convert, resample, volume_, sink_, nullptr);
  // The bin took over the floating references, so the members need their own. The destructor and
  // the failure branch below give them back.
  gst_object_ref(src_);
  gst_object_ref(sink_);
  gst_object_ref(volume_);
  apply_volume(sink_, volume_, volume);
  drop_messages(pipe_);
  if (gst_element_set_state(pipe_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // Elements must be back in NULL before their last reference goes, even after a failed start.
    gst_element_set_state(pipe_, GST_STATE_NULL);
    gst_object_unref(src_);
    gst_object_unref(sink_);
    gst_object_unref(volume_);
    gst_object_unref(pipe_);
    pipe_ = src_ = sink_ = volume_ = nullptr;
  }
}

Playout::~Playout() {
  const std::lock_guard guard(lock_);
  if (pipe_ == nullptr) return;
  // Going to NULL stops the streaming threads, so nothing is still using the elements when they
  // are released.
  gst_element_set_state(pipe_, GST_STATE_NULL);
  gst_object_unref(src_);
  gst_object_unref(sink_);
  gst_object_unref(volume_);
  gst_object_unref(pipe_);
}

void Playout::push(const std::int16_t* pcm, std::size_t samples) {
  const std::lock_guard guard(lock_);
  if (src_ == nullptr || pcm == nullptr || samples == 0) return;
  // The samples are copied, so the caller may reuse its block at once. The size is in bytes: 960
  // samples make 1920. The appsrc takes over the buffer.
  gst_app_src_push_buffer(GST_APP_SRC(src_), gst_buffer_new_memdup(pcm, samples * 2));
}

void Playout::set_volume(int volume) {
  const std::lock_guard guard(lock_);
  if (pipe_ != nullptr) apply_volume(sink_, volume_, volume);
}

int SpeakerTest::start(const std::string& path, int volume, GstElement* device_sink) {
  // A test already running ends first, even when the new file is then refused.
  stop();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    if (device_sink != nullptr) gst_object_unref(device_sink);
    return -1;
  }
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  // A failure in either step leaves the URI null, which the shared check below turns into -1.
  gchar* uri = ec ? nullptr : gst_filename_to_uri(absolute.c_str(), nullptr);
  GstElement* pipe = uri != nullptr ? gst_element_factory_make("playbin", nullptr) : nullptr;
  GstElement* sink = device_sink != nullptr ? device_sink
                     : pipe != nullptr      ? make_audio_sink()
                                            : nullptr;
  // Here the sink belongs to nobody else yet, so it is released separately from the pipeline.
  if (pipe == nullptr || sink == nullptr) {
    if (sink != nullptr) gst_object_unref(sink);
    g_free(uri);
    if (pipe != nullptr) gst_object_unref(pipe);
    return -1;
  }
  // A file with pictures in it would otherwise open a video window.
  GstElement* no_video = gst_element_factory_make("fakesink", nullptr);
  // From here playbin owns the sink, so the failure paths below release the pipeline alone.
  g_object_set(pipe, "uri", uri, "audio-sink", sink, "video-sink", no_video, nullptr);
  g_free(uri);
  apply_volume(sink, nullptr, volume);
  drop_messages(pipe);
  if (gst_element_set_state(pipe, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(pipe);
    return -1;
  }
  // The file must be one the decoders read: wait for the pipeline to preroll (a short file).
  GstState state = GST_STATE_NULL;
  // The wait ends after two seconds. Running out of time is not a failure result, so a slow file
  // still goes on to PLAYING.
  if (gst_element_get_state(pipe, &state, nullptr, 2 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(pipe);
    return -1;
  }
  gst_element_set_state(pipe, GST_STATE_PLAYING);
  const std::lock_guard guard(lock_);
  pipe_ = pipe;
  return 0;
}

void SpeakerTest::stop() {
  GstElement* pipe = nullptr;
  {
    const std::lock_guard guard(lock_);
    // Taking the pointer out under the lock means two concurrent stops cannot release the same
    // pipeline. The state change, which may block, runs after the lock is dropped.
    pipe = std::exchange(pipe_, nullptr);
  }
  if (pipe == nullptr) return;
  gst_element_set_state(pipe, GST_STATE_NULL);
  gst_object_unref(pipe);
}

}  // namespace native::call::webrtc
