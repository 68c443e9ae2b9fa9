// The room over Janus's VideoRoom: join as publisher, one subscription per remote feed, room
// messages on data channels, and recovery from a lost signalling link or a restarted server.
#include "desktop/native/call/webrtc/webrtc_call_sdk.hpp"

#include <gst/gst.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "desktop/native/call/webrtc/device_media.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/call_statistics.hpp"
#include "desktop/native/call/webrtc/engine/error_codes.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/publication.hpp"
#include "desktop/native/call/webrtc/engine/rejoin.hpp"
#include "desktop/native/call/webrtc/engine/screen_share.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
#include "desktop/native/call/webrtc/engine/subscriptions.hpp"
#include "desktop/native/call/webrtc/feed_identity.hpp"
#include "desktop/native/call/webrtc/gst_devices.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"
#include "desktop/native/call/webrtc/peer.hpp"
#include "desktop/native/call/webrtc/playout.hpp"
#include "desktop/native/call/webrtc/screen_source.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#include "desktop/native/call/webrtc/x11_display.hpp"
#include "desktop/native/call/webrtc/x11_sources.hpp"

namespace native::call::webrtc {
namespace {

// GStreamer's DTLS and libnice threads can still be inside OpenSSL while the process exits; its
// exit-time cleanup would free that state under them. Only the first initialisation chooses, so
// this runs before anything else can touch OpenSSL; the system frees the rest at exit.
[[maybe_unused]] const bool kOpenSslKeptAtExit =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// Reached from the constructor, the background preparation, available() and version(), possibly at
// once. Late callers wait in call_once until the first has finished initialising.
void init_gstreamer() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace

using namespace engine;  // the engine's own parts and codes

// Holds the state behind the public class and ties its parts together. Public calls mostly set an
// atomic flag, or post a task to the loop thread, where joining, the screen share and the capture
// pipelines are handled. Signalling messages enter through on_event() and are routed by the handle
// that sent them. Media callbacks arrive on GStreamer's threads, so what they share with the rest
// is atomic or locked.
struct WebRtcCallSdk::Engine {
  explicit Engine(Options o) : options(std::move(o)) {
    init_gstreamer();
    loop.start(
        [this] {
          // The first DTLS element of a process makes its certificate; pay for it before a join.
          if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(dtls);
          // A closed link and a lost session are told apart: the first leaves the next step to the
          // rejoin logic, the second rejoins at once.
          signalling.start({.event = [this](const JanusMessage& m) { on_event(m); },
                            .closed = [this] { rejoin.link_closed(); },
                            .session_gone = [this] { rejoin.now(); }});
        },
        [this] {
          // Media is dropped while signalling still exists, then signalling stops.
          rejoin.drop_media();
          signalling.stop();
        });
  }

  // Leaving the room and closing the capture pipelines happen on the loop thread, which owns them,
  // and the destructor waits for that. The capture callbacks hold a bare pointer to this object,
  // so they must end before its members do.
  ~Engine() {
    loop.run_and_wait([this] {
      rejoin.leave(false);
      stop_device_media();
    });
    // Posted tasks also hold a bare Engine pointer, so the loop stops before anything they touch
    // is destroyed.
    loop.stop();
    // Cleared before the devices are freed, so real_devices() does not report a manager that is
    // gone.
    live_devices = nullptr;
    devices.reset();
  }

  // --- devices (loop thread)
  bool real_devices() const { return live_devices.load() != nullptr; }

  // The chosen speaker's sink; null (the default sink) in a call without devices.
  GstElement* speaker_sink() {
    return real_devices() ? live_devices.load()->make_element(DeviceType::speaker) : nullptr;
  }

  // The speaker in use changed (a choice, the default, a device gone): every playout moves; one
  // that failed is tried again when devices come or go.
  void check_speaker() {
    if (!real_devices()) return;
    // After a sound server failed: probe again every few seconds until it is back.
    if (audio_probe_at != 0 && steady_ms() - audio_probe_at >= 3000) {
      // With a failure noted at 10,000 ms, nothing is probed until 13,000. If both sound lists are
      // still empty then, the providers are rescanned and the next probe falls at 16,000. As soon
      // as either list has an entry, the time stays 0 and probing ends.
      audio_probe_at = 0;
      if (live_devices.load()->devices(DeviceType::speaker).empty() &&
          live_devices.load()->devices(DeviceType::microphone).empty()) {
        live_devices.load()->rescan();
        audio_probe_at = steady_ms();
      }
    }
    const std::string now = live_devices.load()->current_device(DeviceType::speaker);
    const std::uint64_t generation = live_devices.load()->generation();
    // Two changes matter: another speaker, or the same speaker with a new device generation. The
    // second is passed on with `moved` false, which lets a failed playout be retried without
    // moving the working ones.
    const bool moved = now != playout_speaker;
    if (!moved && generation == playout_generation) return;
    // Remembered before the subscriptions are told, so the next check returns early unless
    // something changes again.
    playout_speaker = now;
    playout_generation = generation;
    subscriptions.speaker_changed(moved);
  }

  void device_failed(DeviceType type, const std::string& id) {
    // A device that is gone is for the host to notice at its next list refresh; one that is
    // there and cannot be opened is refused. A dead sound server keeps its devices listed
    // until the providers are probed again.
    if (type != DeviceType::camera) {
      // The rescan comes before the list is read, or the devices of a dead sound server would
      // still count as attached.
      live_devices.load()->rescan();
      // Starts the repeated probing in check_speaker().
      audio_probe_at = steady_ms();
    }
    const auto list = live_devices.load()->devices(type);
    // The list decides between three outcomes. If device A failed, a list of A and B means
    // refused, an empty list means the start failed, and a list with just B gives 0, which reports
    // nothing.
    const bool attached = std::any_of(list.begin(), list.end(),
                                      [&](const DeviceInfo& d) { return d.id == id; });
    std::int32_t code = 0;
    if (type == DeviceType::camera) {
      code = attached ? camera_refused : list.empty() ? camera_start_failed : 0;
    } else {
      code = attached ? microphone_refused : list.empty() ? microphone_start_failed : 0;
    }
    if (code != 0) sinks.with_listener([code](CallEvents& l) { l.on_error(code); });
  }

  void start_camera_capture() {
    // The old pipeline is closed first, since a camera often cannot be opened twice.
    camera.reset();
    // The flags are read again here because the preview may have been stopped, or the host may
    // have taken over the pictures, between the post and this task.
    if (!real_devices() || custom_main.load() || !preview.load()) return;
    // The id is kept so that a later failure is reported for the device that was opened, even if
    // another has been chosen since.
    camera_in_use = live_devices.load()->current_device(DeviceType::camera);
    // Numbers this start so that a late failure of an earlier pipeline is ignored. If start 1
    // fails while start 2 is already running, its task carries 1, finds 2 and returns.
    const std::uint64_t gen = ++camera_gen;
    camera = DevicePipeline::camera(
        live_devices.load()->make_element(DeviceType::camera),
        [this](const std::uint8_t* i420, std::size_t size, std::uint32_t w, std::uint32_t h) {
          publication.push_video(i420, size, w, h);
        },
        [this, gen] {
          // Posted instead of handled in place: the pipeline would otherwise be destroyed from
          // inside its own callback, and `camera` belongs to the loop thread.
          loop.post([this, gen] {
            if (gen != camera_gen || !camera) return;
            camera.reset();
            device_failed(DeviceType::camera, camera_in_use);
          });
        });
    // A pipeline that could not be built has no failure callback to wait for, so it is reported
    // here.
    if (!camera) device_failed(DeviceType::camera, camera_in_use);
  }

  void start_microphone_capture() {
    microphone.reset();
    if (!real_devices() || custom_audio.load()) return;
    mic_in_use = live_devices.load()->current_device(DeviceType::microphone);
    const std::uint64_t gen = ++mic_gen;
    // Cleared before the new pipeline exists, so its first block cannot arrive ahead of the reset
    // and lose the ready event.
    mic_first = false;
    microphone = DevicePipeline::microphone(
        live_devices.load()->make_element(DeviceType::microphone),
        [this](const std::int16_t* pcm, std::size_t n) {
          // The exchange lets one block per start announce the microphone. It comes before the
          // sending check, so a muted microphone is announced too.
          if (!mic_first.exchange(true)) {
            sinks.with_listener([](CallEvents& l) { l.on_microphone_ready(); });
          }
          // Muting drops the blocks here while capture goes on, so unmuting takes effect with the
          // next block.
          if (mic_sending.load()) publication.push_audio(pcm, n, 16000);
        },
        [this, gen] {
          loop.post([this, gen] {
            // The same guard as for the camera: a failure from an earlier start, or one arriving
            // after a stop, is ignored.
            if (gen != mic_gen || !microphone) return;
            microphone.reset();
            device_failed(DeviceType::microphone, mic_in_use);
          });
        });
    if (!microphone) device_failed(DeviceType::microphone, mic_in_use);
  }

  void stop_device_media() {
    camera.reset();
    microphone.reset();
  }

  // Routes one signalling message by its kind and by the handle it came from. The publisher's
  // handle carries the room's news; other handles belong to the share or to subscriptions.
  void on_event(const JanusMessage& m) {
    const std::string& kind = m.janus;
    const std::uint64_t sender = m.sender;
    if (kind == "trickle") {
      // The end-of-candidates mark has no address to add.
      if (!m.candidate || m.candidate->completed) return;
      const int mline = m.candidate->mline;
      const std::string& cand = m.candidate->candidate;
      // Each part returns true when the sender is its own handle. The subscriptions come last and
      // get whatever the publication and the share did not claim.
      if (publication.take_candidate(sender, mline, cand)) return;
      if (share.take_candidate(sender, mline, cand)) return;
      subscriptions.take_candidate(sender, mline, cand);
      return;
    }
    if (kind == "timeout") {
      rejoin.now();
      return;
    }
    // Losing the publisher's connection while in the room schedules a rejoin. Outside the room the
    // message changes nothing here.
    if (kind == "hangup" && sender == publication.handle() && rejoin.in_room()) {
      rejoin.later();
      return;
    }
    if (kind == "hangup" && share.take_hangup(sender, rejoin.in_room())) return;
    // Events from other handles end here, so they cannot be mistaken for news about the room's
    // publishers.
    if (kind == "event" && sender != publication.handle()) {
      // A subscription the server offers again by itself (an update it had to put off).
      if (m.jsep && m.jsep->type == "offer") subscriptions.take_offer(sender, m.jsep->sdp);
      return;
    }
    if (kind != "event" || sender != publication.handle()) return;
    const RoomEvent& event = m.room();
    // The share's own feed goes along with the list, because our screen appears among the room's
    // publishers as a feed of its own.
    subscriptions.publishers(event.publishers, share.feed());
    subscriptions.notices(event);
  }

  // --- media (GStreamer's threads)
  void local_picture(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h) {
    // Pictures may still arrive for a moment after a stop, so they are dropped by the flag and not
    // by the pipeline's end.
    if (!preview.load()) return;
    VideoFrame frame;
    frame.data = bgra;
    // BGRA takes four bytes a pixel, so 640 × 360 gives 921,600. Widening before the
    // multiplication keeps a large size from wrapping in 32 bits.
    frame.length = std::size_t{w} * h * 4;
    frame.width = w;
    frame.height = h;
    // The exchange returns false once after each preview start, so exactly that picture is marked
    // as the first.
    sinks.local_picture(frame, !local_first.exchange(true));
  }

  void local_sound(const std::int16_t* pcm, std::size_t n) {
    if (!mic_sending.load()) return;
    statistics.hear_local(pcm, n);
    // Blocks of 960 samples, 20 ms at 48 kHz mono, as the host asks for them.
    const std::lock_guard guard(block_lock);
    // Incoming runs need not match the block size. With an empty block, 1,100 samples send one
    // block of 960 and keep 140 for the next call.
    for (std::size_t i = 0; i < n; ++i) {
      block.push_back(pcm[i]);
      if (block.size() == AudioRouteFormat::samples_per_block) {
        // The frame points into `block`, which is cleared right after the sinks are called, so the
        // data is valid during that call. Its length is in bytes, 1920 for a full block.
        const AudioFrame frame{AudioFrame::pcm16, block.data(), block.size() * 2, 48000, 1};
        sinks.local_block(frame);
        block.clear();
      }
    }
  }

  // Members are built in this order and destroyed in reverse. The options, parameters, loop, sinks
  // and signalling must stay ahead of the parts below, which are constructed with them.
  Options options;
  EnterParams params;  // loop thread
  engine::EventLoop loop;
  engine::CallSinks sinks;
  engine::Signalling signalling{loop};
  engine::Publication publication{
      loop, signalling, sinks, params, options.jitter_ms,
      PeerEvents{.picture = [this](const std::uint8_t* bgra, std::uint32_t w,
                                   std::uint32_t h) { local_picture(bgra, w, h); },
                 .sound = [this](const std::int16_t* pcm, std::size_t n) { local_sound(pcm, n); }}};
  engine::ScreenShare share{loop, signalling, sinks, params, options.jitter_ms, options.x11_display};
  engine::Subscriptions subscriptions{loop, signalling, sinks, params, options.jitter_ms,
                                      [this] { return speaker_sink(); }};
  // The callback at the end is what runs check_speaker() and the shared window's check; neither
  // has a timer of its own here.
  engine::CallStatistics statistics{loop, sinks, publication, subscriptions, mic_sending, [this] {
    check_speaker();
    share.check_window();
  }};

  engine::Rejoin rejoin{{loop, signalling, sinks, publication, subscriptions, share, statistics},
                        params,
                        options.signalling_url,
                        options.max_retries};

  // Kept across rejoins: a muted microphone stays muted.
  std::atomic<bool> mic_sending{false};
  // Set by the host's thread and read on GStreamer's threads as well as the loop. It gates both
  // the camera and the local picture.
  std::atomic<bool> preview{false};
  SpeakerTest speaker_test;
  std::atomic<bool> local_first{false};
  std::mutex block_lock;
  std::vector<std::int16_t> block;

  // Devices: the monitor from the first device_manager() call (a real call); the pipelines on
  // the loop thread.
  std::once_flag devices_once;
  std::unique_ptr<GstDevices> devices;
  std::atomic<GstDevices*> live_devices{nullptr};  // set once `devices` is made: read anywhere
  std::atomic<bool> custom_main{false};
  std::atomic<bool> custom_audio{false};
  std::unique_ptr<DevicePipeline> camera;
  std::unique_ptr<DevicePipeline> microphone;
  // Plain integers are enough for the start counters, since they are changed and compared on the
  // loop thread.
  std::uint64_t camera_gen = 0;
  std::uint64_t mic_gen = 0;
  std::string camera_in_use;
  std::string mic_in_use;
  // The speaker and device generation last passed to the subscriptions, compared in
  // check_speaker().
  std::string playout_speaker;
  std::uint64_t playout_generation = 0;
  std::int64_t audio_probe_at = 0;  // 0: the sound server is not known to have failed
  std::atomic<bool> mic_first{false};
};

WebRtcCallSdk::WebRtcCallSdk(Options options)
    : engine_(std::make_unique<Engine>(std::move(options))) {}

// Defined here because destroying the unique_ptr needs the complete Engine type.
WebRtcCallSdk::~WebRtcCallSdk() = default;

void WebRtcCallSdk::prepare_in_background() {
  struct Preparation {
    std::thread thread;
    // Joins at process exit, because destroying a std::thread that is still joinable terminates
    // the program. An exit during preparation therefore waits for it to finish.
    ~Preparation() {
      if (thread.joinable()) thread.join();
    }
  };
  static Preparation preparation;
  static std::once_flag once;
  // Later calls return at once and start no second thread.
  std::call_once(once, [] {
    preparation.thread = std::thread([] {
      init_gstreamer();
      // dtlsdec makes the certificate the whole process shares; the others load the plugins a
      // call links (a first join would load them one by one).
      for (const char* name :
           {"dtlsdec", "webrtcbin", "rtpbin", "nicesrc", "nicesink", "dtlssrtpenc", "dtlssrtpdec",
            "srtpenc", "srtpdec", "sctpenc", "sctpdec", "rtprtxsend", "rtprtxreceive", "vp8enc",
            "vp8dec", "opusenc", "opusdec", "rtpvp8pay", "rtpvp8depay", "rtpopuspay",
            "rtpopusdepay", "videoconvert", "audioconvert", "audioresample", "appsrc",
            "appsink"}) {
        // The element is made just to load its plugin. One that is not installed gives null and is
        // skipped; available() does the judging.
        if (GstElement* e = gst_element_factory_make(name, nullptr)) gst_object_unref(e);
      }
    });
  });
}

bool WebRtcCallSdk::available() {
  init_gstreamer();
  for (const char* name : {"webrtcbin", "vp8enc", "vp8dec", "opusenc", "opusdec", "appsrc",
                           "appsink", "dtlsdec", "nicesrc"}) {
    // A registry lookup is enough to know the element exists, without creating one.
    GstElementFactory* f = gst_element_factory_find(name);
    if (f == nullptr) return false;
    gst_object_unref(f);
  }
  return true;
}

void WebRtcCallSdk::add_listener(CallEvents* listener) { engine_->sinks.set_listener(listener); }

void WebRtcCallSdk::remove_listener(CallEvents* listener) {
  engine_->sinks.remove_listener(listener);
}

std::string WebRtcCallSdk::version() {
  init_gstreamer();
  gchar* v = gst_version_string();
  std::string text = std::string("webrtcbin/janus over ") + v;
  g_free(v);
  return text;
}

void WebRtcCallSdk::enter_room(const EnterParams& params) {
  // The parameters are copied into the task, because the caller's reference may be gone when it
  // runs. The call returns before the room is entered.
  engine_->loop.post([e = engine_.get(), params] { e->rejoin.enter(params); });
}

void WebRtcCallSdk::exit_room() {
  engine_->loop.post([e = engine_.get()] { e->rejoin.leave(true); });
}

void WebRtcCallSdk::start_local_preview() {
  // Set before the task is posted, since start_camera_capture() gives up when the flag is off.
  engine_->preview = true;
  engine_->local_first = false;  // each start is confirmed by its first picture
  engine_->publication.want_media();
  engine_->loop.post([e = engine_.get()] { e->start_camera_capture(); });
}

void WebRtcCallSdk::stop_local_preview() {
  // The flag stops local pictures immediately, while the camera itself closes later on the loop
  // thread.
  engine_->preview = false;
  engine_->loop.post([e = engine_.get()] { e->camera.reset(); });
}

void WebRtcCallSdk::start_local_audio(int /*quality*/) {
  engine_->mic_sending = true;
  engine_->publication.want_media();
  // With real devices the ready event waits until sound really arrives; a microphone that fails
  // produces an error code instead.
  if (engine_->real_devices() && !engine_->custom_audio.load()) {
    // Ready with the first block from the microphone.
    engine_->loop.post([e = engine_.get()] { e->start_microphone_capture(); });
    return;
  }
  // No microphone pipeline will deliver a first block here, so the event is sent directly.
  engine_->sinks.with_listener([](CallEvents& l) { l.on_microphone_ready(); });
}

void WebRtcCallSdk::stop_local_audio() {
  engine_->mic_sending = false;
  engine_->loop.post([e = engine_.get()] { e->microphone.reset(); });
}
// Just flips the flag that the capture, local sound and custom sound paths check. The microphone
// stays open, and the value survives a rejoin.
void WebRtcCallSdk::mute_local_audio(bool mute) { engine_->mic_sending = !mute; }
void WebRtcCallSdk::mute_all_remote_audio(bool mute) { engine_->subscriptions.mute_all(mute); }

void WebRtcCallSdk::start_remote_view(std::string_view user_id, Stream stream) {
  engine_->sinks.show_view(user_id, stream);
}

void WebRtcCallSdk::stop_remote_view(std::string_view user_id, Stream stream) {
  engine_->sinks.hide_view(user_id, stream);
}

void WebRtcCallSdk::stop_all_remote_views() { engine_->sinks.hide_all_views(); }

void WebRtcCallSdk::set_local_render_callback(RenderSink* sink) {
  engine_->sinks.set_local_render(sink);
}

void WebRtcCallSdk::set_remote_render_callback(std::string_view user_id, Stream stream,
                                               RenderSink* sink) {
  engine_->sinks.set_remote_render(user_id, stream, sink);
}

void WebRtcCallSdk::set_video_encoder(Stream stream, const EncoderParams& params) {
  // Settings for the other streams are ignored without an error.
  if (stream != Stream::sub) return;
  engine_->loop.post([e = engine_.get(), params] { e->share.set_encoder(params); });
}

void WebRtcCallSdk::enable_volume_evaluation(std::uint32_t interval_ms) {
  engine_->loop.post([e = engine_.get(), interval_ms] {
    e->statistics.set_volume_interval(interval_ms);
  });
}

void WebRtcCallSdk::enable_custom_video_capture(Stream stream, bool enable) {
  // Makes the next camera start leave the device closed, as the host supplies the pictures.
  if (stream == Stream::main) engine_->custom_main = enable;
  if (stream == Stream::sub) {
    // The room state is read inside the task, on the thread that changes it.
    engine_->loop.post([e = engine_.get(), enable] { e->share.feed_by_host(enable, e->rejoin.in_room()); });
    return;
  }
  // The host's pictures also pass through local_picture(), which shows nothing while the preview
  // flag is off. Disabling leaves the flag as it is.
  if (enable) engine_->preview = true;
}

// Read when the microphone is next started; changing it does not touch a pipeline already running.
void WebRtcCallSdk::enable_custom_audio_capture(bool enable) { engine_->custom_audio = enable; }

std::uint64_t WebRtcCallSdk::generate_custom_timestamp() {
  return static_cast<std::uint64_t>(steady_ms());
}

void WebRtcCallSdk::send_custom_video_frame(Stream stream, const VideoFrame& frame) {
  // Frames in other pixel formats, or without data, are dropped silently.
  if (frame.pixel_format != VideoFrame::i420 || frame.data == nullptr) return;
  if (stream == Stream::sub) {
    engine_->share.push(frame);
    return;
  }
  engine_->publication.want_media();
  engine_->publication.push_video(frame.data, frame.length, frame.width, frame.height);
}

void WebRtcCallSdk::send_custom_audio_frame(const AudioFrame& frame, std::uint64_t) {
  // Muting covers the host's own sound too. Anything but mono 16-bit PCM is dropped, because
  // push_audio() takes a sample count and a rate but no channel count.
  if (!engine_->mic_sending.load() || frame.format != AudioFrame::pcm16 || frame.channels != 1 ||
      frame.data == nullptr) {
    return;
  }
  engine_->publication.want_media();
  // The frame's length is in bytes, so 1920 bytes are passed on as 960 samples.
  engine_->publication.push_audio(frame.data, frame.length / 2, frame.sample_rate);
}

void WebRtcCallSdk::set_local_processed_audio_format(std::uint32_t, std::uint32_t, std::uint32_t,
                                                     bool) {}

void WebRtcCallSdk::set_audio_frame_callback(AudioSink* sink) {
  engine_->sinks.set_audio_sink(sink);
}

void WebRtcCallSdk::set_playout_volume(int volume) {
  engine_->subscriptions.set_playout_volume(std::clamp(volume, 0, 100));
}

bool WebRtcCallSdk::send_custom_message(std::uint32_t command, const std::uint8_t* data,
                                        std::uint32_t length, bool reliable, bool ordered) {
  // A message of 4096 bytes is still accepted; 4097 is refused before it reaches the publication.
  if (data == nullptr || length == 0 || length > 4096) return false;
  return engine_->publication.send_message(command, data, length, reliable, ordered);
}

void WebRtcCallSdk::call_experimental_api(std::string_view json) {
  auto parsed = base::json::parse(json);
  // Handles a single request, the change of the private map key. Text that does not parse, and
  // requests for another api, are ignored.
  if (!parsed || !parsed->is_object() || parsed->value("api", "") != "updatePrivateMapKey") return;
  const Json params = parsed->value("params", Json::object());
  const std::string key = params.is_object() ? params.value("privateMapKey", "") : "";
  if (key.empty()) return;
  // Assigned on the loop thread, where `params` lives. The engine's parts hold a reference to the
  // same object, so they see the new key the next time they read it.
  engine_->loop.post([e = engine_.get(), key] { e->params.private_map_key = key; });
}

DeviceManager* WebRtcCallSdk::device_manager() {
  Engine* e = engine_.get();
  // The first call is what turns this into a call with devices. The manager is started before
  // live_devices is published, so other threads cannot see it half ready. The Engine keeps
  // ownership of what is returned.
  std::call_once(e->devices_once, [e] {
    auto devices = std::make_unique<GstDevices>();
    devices->start();  // without providers the lists stay empty
    e->devices = std::move(devices);
    e->live_devices = e->devices.get();
  });
  return e->devices.get();
}

std::vector<ScreenSource> WebRtcCallSdk::screen_sources(std::uint32_t thumbnail_width,
                                                        std::uint32_t thumbnail_height) {
  return x11_sources(engine_->options.x11_display, thumbnail_width, thumbnail_height);
}

void WebRtcCallSdk::remove_all_excluded_windows() { engine_->share.clear_excluded_windows(); }

void WebRtcCallSdk::exclude_window(std::uint64_t window) {
  // Zero is no window and is not added.
  if (window != 0) engine_->share.exclude_window(window);
}

void WebRtcCallSdk::select_screen_target(const ScreenSource& source,
                                         const CaptureProperties& properties) {
  ShareTarget target;
  target.kind = source.type == ScreenSource::window_type ? ShareTarget::Kind::window
                                                         : ShareTarget::Kind::screen;
  target.handle = source.handle;
  // Area and exclusions apply to a whole screen; a window is identified by its handle alone.
  if (target.kind == ShareTarget::Kind::screen) {
    target.x = source.x;
    target.y = source.y;
    // A negative size becomes 0 before the cast, as -1 would otherwise turn into 4,294,967,295.
    target.width = static_cast<std::uint32_t>(std::max(source.width, 0));
    target.height = static_cast<std::uint32_t>(std::max(source.height, 0));
    // The target carries the exclusions made so far, so windows should be excluded before the
    // screen is selected.
    target.excluded_windows = engine_->share.excluded_windows();
  }
  target.capture_cursor = properties.capture_mouse;
  target.highlight = properties.highlight;
  target.name = source.name;
  select_screen_capture_target(target);
}

void WebRtcCallSdk::select_screen_capture_target(const ShareTarget& target) {
  // The target is copied into the task. Tasks share one loop, so a selection posted before
  // start_screen_capture() is in place when the capture starts.
  engine_->loop.post([e = engine_.get(), target] { e->share.set_target(target); });
}

void WebRtcCallSdk::start_screen_capture(const EncoderParams& params) {
  engine_->loop.post([e = engine_.get(), params] { e->share.start_capture(params, e->rejoin.in_room()); });
}

void WebRtcCallSdk::stop_screen_capture() {
  engine_->loop.post([e = engine_.get()] { e->share.stop_capture(); });
}

int WebRtcCallSdk::start_speaker_test(std::string_view path) {
  // Plays at full volume on the chosen speaker, whose sink the test takes over. This runs on the
  // caller's thread and can block for about two seconds while the file prerolls.
  return engine_->speaker_test.start(std::string(path), 100, engine_->speaker_sink());
}

void WebRtcCallSdk::stop_speaker_test() { engine_->speaker_test.stop(); }

}  // namespace native::call::webrtc
