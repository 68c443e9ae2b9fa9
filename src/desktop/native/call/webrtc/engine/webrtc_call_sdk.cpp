// The room over Janus's VideoRoom: join as publisher, one subscription per remote feed, room
// messages on data channels, and recovery from a lost signalling link or a restarted server.
// The engine holds the call's parts (engine/) on one loop and hands Janus's events to them.
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"

#include <gst/gst.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/native/call/webrtc/dtls_identity.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/call_statistics.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/local_media.hpp"
#include "desktop/native/call/webrtc/engine/publication.hpp"
#include "desktop/native/call/webrtc/engine/rejoin.hpp"
#include "desktop/native/call/webrtc/engine/screen_share.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
#include "desktop/native/call/webrtc/engine/subscriptions.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"
#include "desktop/native/call/webrtc/peer.hpp"
#include "desktop/native/call/webrtc/x11_sources.hpp"

namespace native::call::webrtc::engine {
namespace {

// The exit reason of a room that the server dismissed.
constexpr std::int32_t kExitRoomDismissed = 2;

// GStreamer's DTLS and libnice threads can still be inside OpenSSL while the process exits; its
// exit-time cleanup would free that state under them. Only the first initialisation chooses, so
// this runs before anything else can touch OpenSSL; the system frees the rest at exit.
[[maybe_unused]] const bool kOpenSslKeptAtExit =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// Engines, the static queries and the preparation thread can all get here first, on different
// threads. call_once lets one of them initialise and makes the others wait until it has finished,
// so no caller goes on with GStreamer half set up.
void init_gstreamer() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace

// The parts of one call and the way events pass between them. Members are built in the order
// written: params, the loop, the sinks and signalling come first because the parts after them take
// references to them, and rejoin comes last because it is given nearly all the others. Destruction
// runs backwards, so rejoin goes first and the loop outlives whatever refers to it. Some callbacks
// name members declared further down, which works because they only capture this and look the
// member up when called.
struct WebRtcCallSdk::Engine {
  explicit Engine(Options o) : options(std::move(o)) {
    init_gstreamer();
    loop.start(
        [this] {
          // The first DTLS element of a process makes its certificate; pay for it before a join.
          if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) {
            // Making the element is what costs the time, so it can be dropped at once without
            // being linked into anything.
            gst_object_unref(dtls);
          }
          signalling.start({.event = [this](const JanusMessage& m) { on_event(m); },
                            .closed = [this] { rejoin.link_closed(); },
                            .session_gone = [this] { rejoin.now(); }});
        },
        [this] {
          rejoin.drop_media();
          signalling.stop();
        });
  }

  // Leaving the room and stopping the captures happen on the loop thread, where that state is
  // otherwise changed, and the destructor waits for them. The loop is stopped next, while all
  // members still exist, because posted tasks hold a bare Engine pointer. Only then are the
  // devices released.
  ~Engine() {
    loop.run_and_wait([this] {
      rejoin.leave(false);
      local.stop_captures();
    });
    loop.stop();
    local.release_devices();
  }

  // Sorts an event by its kind and by the handle it came from: the publication's, the screen
  // share's, or else a subscription's. The order of the checks matters, as later ones rely on what
  // earlier ones have already returned for.
  void on_event(const JanusMessage& m) {
    const std::string& kind = m.janus;
    const std::uint64_t sender = m.sender;
    if (kind == "trickle") {
      // A trickle that only marks the end of the candidates has nothing to hand on.
      if (!m.candidate || m.candidate->completed) return;
      const int mline = m.candidate->mline;
      const std::string& cand = m.candidate->candidate;
      // The publication and the share each answer whether the handle is theirs. Subscriptions give
      // no answer, so they come last and receive what neither of the others claimed.
      if (publication.take_candidate(sender, mline, cand)) return;
      if (share.take_candidate(sender, mline, cand)) return;
      subscriptions.take_candidate(sender, mline, cand);
      return;
    }
    // Janus sends this when a session has expired, and its handles expire with it, so this takes
    // the same way as session_gone: a rejoin at once.
    if (kind == "timeout") {
      rejoin.now();
      return;
    }
    // Only a publisher hangup while in the room leads to a rejoin. One that arrives outside it
    // falls through to the share, and if that does not take it either, the check for "event" below
    // ends it.
    if (kind == "hangup" && sender == publication.handle() && rejoin.in_room()) {
      rejoin.later();
      return;
    }
    if (kind == "hangup" && share.take_hangup(sender, rejoin.in_room())) return;
    if (kind == "event" && sender != publication.handle()) {
      // A subscription the server offers again by itself (an update it had to put off).
      if (m.jsep && m.jsep->type == "offer") subscriptions.take_offer(sender, m.jsep->sdp);
      return;
    }
    // Other kinds, such as Janus's notices that media started or a link is slow, end here. What
    // remains is a room event on the publisher's handle.
    if (kind != "event" || sender != publication.handle()) return;
    const RoomEvent& event = m.room();
    if (event.videoroom == "destroyed") {
      // The server ended the room: the call is over, reported as dismissed, and not joined again.
      rejoin.leave(false);
      // The room has been left before the listener is called, so whoever hears of the dismissal is
      // not told while the engine still counts itself as inside.
      sinks.with_listener([](CallEvents& l) { l.on_exit_room(kExitRoomDismissed); });
      return;
    }
    // One event may carry both publishers and notices, so both calls see it. The share's feed id
    // goes along because our own screen share is listed like any other publisher and must not be
    // subscribed to.
    subscriptions.publishers(event.publishers, share.feed());
    subscriptions.notices(event);
  }

  Options options;
  // Subscriptions keep a reference to this object instead of a copy, so a private map key written
  // here later is what they read from then on.
  EnterParams params;  // loop thread
  engine::EventLoop loop;
  engine::CallSinks sinks;
  engine::Signalling signalling{loop};
  // The publication and the local media need each other: local takes the publication by reference,
  // so it is built later, and the publication reaches back to it through these two callbacks.
  engine::Publication publication{
      loop,
      signalling,
      sinks,
      params,
      options.jitter_ms,
      PeerEvents{
          .picture = [this](const std::uint8_t* bgra, std::uint32_t w,
                            std::uint32_t h) { local.local_picture(bgra, w, h); },
          .sound = [this](const std::int16_t* pcm, std::size_t n) { local.local_sound(pcm, n); }}};
  engine::ScreenShare share{loop,   signalling,        sinks,
                            params, options.jitter_ms, options.x11_display};
  // The speaker sink is asked for through a function, not passed as an element, so each request
  // gets a sink for the speaker chosen at that moment.
  engine::Subscriptions subscriptions{
      loop, signalling, sinks, params, options.jitter_ms, [this] { return local.speaker_sink(); }};
  // The first callback passes a change of speaker on to the remote playouts, with the flag that
  // tells a real move from a second try. The second lets the statistics hear the local sound.
  engine::LocalMedia local{
      loop, sinks, publication, [this](bool moved) { subscriptions.speaker_changed(moved); },
      [this](const std::int16_t* pcm, std::size_t n) { statistics.hear_local(pcm, n); }};
  // local.sending() is called while this member is being built, so local has to be declared above
  // it.
  engine::CallStatistics statistics{
      loop, sinks, publication, subscriptions, local.sending(), [this] {
        local.check_speaker();
        share.check_window();
      }};

  engine::Rejoin rejoin{{loop, signalling, sinks, publication, subscriptions, share, statistics},
                        params,
                        options.signalling_url,
                        options.max_retries};
};

WebRtcCallSdk::WebRtcCallSdk(Options options)
    : engine_(std::make_unique<Engine>(std::move(options))) {}

WebRtcCallSdk::~WebRtcCallSdk() = default;

// Returns at once, and later calls start nothing more. An engine created while the thread is still
// in init_gstreamer waits there for the same initialisation instead of running a second one.
void WebRtcCallSdk::prepare_in_background() {
  struct Preparation {
    std::thread thread;
    // Destroying a std::thread that is still joinable terminates the process, so the static object
    // joins it at exit, even when the preparation is not finished by then.
    ~Preparation() {
      if (thread.joinable()) thread.join();
    }
  };
  static Preparation preparation;
  static std::once_flag once;
  std::call_once(once, [] {
    preparation.thread = std::thread([] {
      (void)dtls_identity_pem();  // the certificate the calls use, first: a millisecond
      init_gstreamer();
      // GStreamer's DTLS decoder makes an RSA key the whole process shares when the first one is
      // made, though each is then given ours; made here, a join does not wait for it unless it
      // comes within its first few hundred ms. The others load the plugins a call links (a first
      // join would load them one by one).
      for (const char* name :
           {"dtlsdec",      "webrtcbin",    "rtpbin",        "nicesrc",       "nicesink",
            "dtlssrtpenc",  "dtlssrtpdec",  "srtpenc",       "srtpdec",       "sctpenc",
            "sctpdec",      "rtprtxsend",   "rtprtxreceive", "vp8enc",        "vp8dec",
            "opusenc",      "opusdec",      "rtpvp8pay",     "rtpvp8depay",   "rtpopuspay",
            "rtpopusdepay", "videoconvert", "audioconvert",  "audioresample", "appsrc",
            "appsink"}) {
        // A missing plugin gives null and is passed over. Nothing is reported here, since
        // available() is the check that callers can ask.
        if (GstElement* e = gst_element_factory_make(name, nullptr)) gst_object_unref(e);
      }
    });
  });
}

// Looks the factories up in the registry without creating an element, and answers false at the
// first one missing. A factory that is found comes with a reference, which has to be given back.
bool WebRtcCallSdk::available() {
  init_gstreamer();
  for (const char* name : {"webrtcbin", "vp8enc", "vp8dec", "opusenc", "opusdec", "appsrc",
                           "appsink", "dtlsdec", "nicesrc"}) {
    GstElementFactory* f = gst_element_factory_find(name);
    if (f == nullptr) return false;
    gst_object_unref(f);
  }
  return true;
}

void WebRtcCallSdk::add_listener(CallEvents* listener) {
  engine_->sinks.set_listener(listener);
}

void WebRtcCallSdk::remove_listener(CallEvents* listener) {
  engine_->sinks.remove_listener(listener);
}

// The version string is allocated by GStreamer, so it is copied into the result before being
// freed.
std::string WebRtcCallSdk::version() {
  init_gstreamer();
  gchar* v = gst_version_string();
  std::string text = std::string("webrtcbin/janus over ") + v;
  g_free(v);
  return text;
}

// The parameters are copied into the task, since the caller's object may be gone when the loop
// runs it. The bare Engine pointer relies on the destructor stopping the loop before the members
// go; the other posted calls follow the same pattern.
void WebRtcCallSdk::enter_room(const EnterParams& params) {
  engine_->loop.post([e = engine_.get(), params] { e->rejoin.enter(params); });
}

void WebRtcCallSdk::exit_room() {
  engine_->loop.post([e = engine_.get()] { e->rejoin.leave(true); });
}

void WebRtcCallSdk::start_local_preview() {
  engine_->local.start_preview();
}
void WebRtcCallSdk::stop_local_preview() {
  engine_->local.stop_preview();
}
// The quality is not used: each value starts the same capture.
void WebRtcCallSdk::start_local_audio(int /*quality*/) {
  engine_->local.start_sound();
}
void WebRtcCallSdk::stop_local_audio() {
  engine_->local.stop_sound();
}
void WebRtcCallSdk::mute_local_audio(bool mute) {
  engine_->local.mute(mute);
}
void WebRtcCallSdk::mute_all_remote_audio(bool mute) {
  engine_->subscriptions.mute_all(mute);
}

void WebRtcCallSdk::start_remote_view(std::string_view user_id, Stream stream) {
  engine_->sinks.show_view(user_id, stream);
}

void WebRtcCallSdk::stop_remote_view(std::string_view user_id, Stream stream) {
  engine_->sinks.hide_view(user_id, stream);
}

void WebRtcCallSdk::stop_all_remote_views() {
  engine_->sinks.hide_all_views();
}

void WebRtcCallSdk::set_local_render_callback(RenderSink* sink) {
  engine_->sinks.set_local_render(sink);
}

void WebRtcCallSdk::set_remote_render_callback(std::string_view user_id, Stream stream,
                                               RenderSink* sink) {
  engine_->sinks.set_remote_render(user_id, stream, sink);
}

// Only the screen share's encoder can be set this way; a call for another stream is ignored.
void WebRtcCallSdk::set_video_encoder(Stream stream, const EncoderParams& params) {
  if (stream != Stream::sub) return;
  engine_->loop.post([e = engine_.get(), params] { e->share.set_encoder(params); });
}

void WebRtcCallSdk::enable_volume_evaluation(std::uint32_t interval_ms) {
  engine_->loop.post(
      [e = engine_.get(), interval_ms] { e->statistics.set_volume_interval(interval_ms); });
}

void WebRtcCallSdk::enable_custom_video_capture(Stream stream, bool enable) {
  if (stream == Stream::sub) {
    // Whether we are in the room is read when the task runs, not when the host calls, because
    // rejoin's state belongs to the loop thread.
    engine_->loop.post(
        [e = engine_.get(), enable] { e->share.feed_by_host(enable, e->rejoin.in_room()); });
    return;
  }
  engine_->local.custom_picture(enable);
}

void WebRtcCallSdk::enable_custom_audio_capture(bool enable) {
  engine_->local.custom_sound(enable);
}

std::uint64_t WebRtcCallSdk::generate_custom_timestamp() {
  return static_cast<std::uint64_t>(engine::steady_ms());
}

// Works on the caller's thread and passes the frame's own buffer on, without a task on the loop.
// Frames that are not I420 or have no data are dropped without notice. The publication is told
// that media is wanted and that a picture is being sent before it gets the frame itself.
void WebRtcCallSdk::send_custom_video_frame(Stream stream, const VideoFrame& frame) {
  if (frame.pixel_format != VideoFrame::i420 || frame.data == nullptr) return;
  if (stream == Stream::sub) {
    engine_->share.push(frame);
    return;
  }
  engine_->local.custom_picture_sent();
  engine_->publication.want_media();
  engine_->publication.send_picture(true);
  engine_->publication.push_video(frame.data, frame.length, frame.width, frame.height);
}

// Sound is taken only while local.sending() is set, and only as 16-bit mono. The timestamp
// argument is not read.
void WebRtcCallSdk::send_custom_audio_frame(const AudioFrame& frame, std::uint64_t) {
  if (!engine_->local.sending().load() || frame.format != AudioFrame::pcm16 ||
      frame.channels != 1 || frame.data == nullptr) {
    return;
  }
  engine_->publication.want_media();
  // The length is in bytes and the publication wants samples of two bytes each: 1920 bytes are 960
  // samples, which is 20 ms at 48 kHz.
  engine_->publication.push_audio(frame.data, frame.length / 2, frame.sample_rate);
}

void WebRtcCallSdk::set_local_processed_audio_format(std::uint32_t, std::uint32_t, std::uint32_t,
                                                     bool) {}

void WebRtcCallSdk::set_audio_frame_callback(AudioSink* sink) {
  engine_->sinks.set_audio_sink(sink);
}

// Values outside the range are moved to its ends, so 150 becomes 100 and -5 becomes 0. No task is
// posted, because the volume is an atomic that may be set from any thread.
void WebRtcCallSdk::set_playout_volume(int volume) {
  engine_->subscriptions.set_playout_volume(std::clamp(volume, 0, 100));
}

bool WebRtcCallSdk::send_custom_message(std::uint32_t command, const std::uint8_t* data,
                                        std::uint32_t length, bool reliable, bool ordered) {
  // 4096 bytes still pass and 4097 do not. False here means that nothing was handed to the
  // publication.
  if (data == nullptr || length == 0 || length > 4096) return false;
  return engine_->publication.send_message(command, data, length, reliable, ordered);
}

// Understands one request, {"api": "updatePrivateMapKey", "params": {"privateMapKey": "..."}}, and
// ignores other calls. An empty or absent key leaves the present one in place.
void WebRtcCallSdk::call_experimental_api(std::string_view json) {
  auto parsed = base::json::parse(json);
  if (!parsed || !parsed->is_object() || parsed->value("api", "") != "updatePrivateMapKey") return;
  const Json params = parsed->value("params", Json::object());
  const std::string key = params.is_object() ? params.value("privateMapKey", "") : "";
  if (key.empty()) return;
  // The parameters belong to the loop thread, so the new key is written there and not from the
  // caller's thread.
  engine_->loop.post([e = engine_.get(), key] { e->params.private_map_key = key; });
}

DeviceManager* WebRtcCallSdk::device_manager() {
  return engine_->local.device_manager();
}

std::vector<ScreenSource> WebRtcCallSdk::screen_sources(std::uint32_t thumbnail_width,
                                                        std::uint32_t thumbnail_height) {
  return x11_sources(engine_->options.x11_display, thumbnail_width, thumbnail_height);
}

void WebRtcCallSdk::remove_all_excluded_windows() {
  engine_->share.clear_excluded_windows();
}

// Zero is X's "no window", so it never enters the list.
void WebRtcCallSdk::exclude_window(std::uint64_t window) {
  if (window != 0) engine_->share.exclude_window(window);
}

// Turns the interface's source into a share target. Position, size and exclusions are filled in
// for screens only; a window is identified by its handle and keeps the target's defaults for the
// rest.
void WebRtcCallSdk::select_screen_target(const ScreenSource& source,
                                         const CaptureProperties& properties) {
  ShareTarget target;
  target.kind = source.type == ScreenSource::window_type ? ShareTarget::Kind::window
                                                         : ShareTarget::Kind::screen;
  target.handle = source.handle;
  if (target.kind == ShareTarget::Kind::screen) {
    target.x = source.x;
    target.y = source.y;
    // A negative size becomes 0. Cast directly, -1 would turn into 4294967295.
    target.width = static_cast<std::uint32_t>(std::max(source.width, 0));
    target.height = static_cast<std::uint32_t>(std::max(source.height, 0));
    // The exclusions are copied at this moment, so windows have to be excluded before the screen
    // is selected to be part of this target.
    target.excluded_windows = engine_->share.excluded_windows();
  }
  target.capture_cursor = properties.capture_mouse;
  target.highlight = properties.highlight;
  target.name = source.name;
  select_screen_capture_target(target);
}

void WebRtcCallSdk::select_screen_capture_target(const ShareTarget& target) {
  engine_->loop.post([e = engine_.get(), target] { e->share.set_target(target); });
}

void WebRtcCallSdk::start_screen_capture(const EncoderParams& params) {
  engine_->loop.post(
      [e = engine_.get(), params] { e->share.start_capture(params, e->rejoin.in_room()); });
}

void WebRtcCallSdk::stop_screen_capture() {
  engine_->loop.post([e = engine_.get()] { e->share.stop_capture(); });
}

int WebRtcCallSdk::start_speaker_test(std::string_view path) {
  return engine_->local.start_speaker_test(path);
}

void WebRtcCallSdk::stop_speaker_test() {
  engine_->local.stop_speaker_test();
}

}  // namespace native::call::webrtc::engine
