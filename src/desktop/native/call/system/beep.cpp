/*
 * Synthesises short beeps as 48 kHz mono samples and plays them through a GStreamer pipeline on a
 * background thread. beep() claims the playing flag, joins the finished previous thread and starts
 * a new one, which runs play() and then clears the flag. Requests arriving during a sound are
 * dropped, not queued.
 */
#include "desktop/native/call/system/beep.hpp"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace native::call::system {
namespace {

constexpr int rate = 48000;

std::atomic<bool> playing{false};

void tone(std::vector<std::int16_t>& out, double hz, double seconds, double peak) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Soft start and a falling tail: no clicks.
    const double attack = std::min(1.0, t / 0.005);
    // The attack reaches full level after 5 ms, or 240 samples. The decay ends near exp(-4), about
    // 2% of the peak, whatever the tone's length.
    const double decay = std::exp(-4.0 * t / seconds);
    out.push_back(
        static_cast<std::int16_t>(peak * attack * decay * std::sin(2 * std::numbers::pi * hz * t)));
  }
}

}  // namespace

std::vector<std::int16_t> beep_sound(int kind) {
  std::vector<std::int16_t> pcm;
  if (kind == 0) {
    tone(pcm, 988.0, 0.12, 9000);
    tone(pcm, 1319.0, 0.28, 9000);
  } else {
    tone(pcm, 800.0, 0.2, 9000);
  }
  return pcm;
}

namespace {

// Plays one sound to its end (or a sound server that fails), on the calling thread.
void play(int kind) {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
  GstElement* pipe = gst_pipeline_new(nullptr);
  GstElement* src = gst_element_factory_make("appsrc", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
  if (sink == nullptr) sink = gst_element_factory_make("autoaudiosink", nullptr);
  if (pipe == nullptr || src == nullptr || convert == nullptr || resample == nullptr ||
      sink == nullptr) {
    // Nothing has been added to the pipeline yet, so each element must be released by itself;
    // after gst_bin_add_many the pipeline owns them.
    for (GstElement* e : {pipe, src, convert, resample, sink}) {
      if (e != nullptr) gst_object_unref(e);
    }
    return;
  }
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                      G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, rate,
                                      "channels", G_TYPE_INT, 1, nullptr);
  g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
  gst_caps_unref(caps);
  gst_bin_add_many(GST_BIN(pipe), src, convert, resample, sink, nullptr);
  gst_element_link_many(src, convert, resample, sink, nullptr);
  const auto pcm = beep_sound(kind);
  // Copies the samples, so the buffer does not depend on pcm's lifetime. Two bytes per sample.
  GstBuffer* buffer = gst_buffer_new_memdup(pcm.data(), pcm.size() * 2);
  GST_BUFFER_PTS(buffer) = 0;
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(pcm.size(), GST_SECOND, rate);
  gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
  gst_app_src_end_of_stream(GST_APP_SRC(src));
  if (gst_element_set_state(pipe, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
    GstBus* bus = gst_element_get_bus(pipe);
    // Waits for the end of the sound or an error, but 3 seconds at most, so a stalled sink cannot
    // hold the playing flag here for good. On a timeout m is null.
    GstMessage* m = gst_bus_timed_pop_filtered(
        bus, 3 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (m != nullptr) gst_message_unref(m);
    gst_object_unref(bus);
  }
  // GStreamer requires an element to be back in the NULL state before its last reference goes.
  gst_element_set_state(pipe, GST_STATE_NULL);
  gst_object_unref(pipe);
}

}  // namespace

// The one player thread; joined at exit, so a sound still playing never outlives the sound
// server's client library.
struct Player {
  std::mutex mutex;
  std::thread thread;
  ~Player() {
    const std::lock_guard guard(mutex);
    if (thread.joinable()) thread.join();
  }
};

void beep(int kind) {
  // The exchange tests and claims in one step, so of two simultaneous callers only one goes on.
  if (playing.exchange(true)) return;
  static Player player;
  const std::lock_guard guard(player.mutex);
  // Assigning to a std::thread that is still joinable would terminate the program, even when its
  // function has returned.
  if (player.thread.joinable()) player.thread.join();  // the last sound has ended
  // The sound server is reached off the caller's thread: the UI never waits for it.
  player.thread = std::thread([kind] {
    play(kind);
    playing = false;
  });
}

}  // namespace native::call::system
