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
#include "desktop/native/call/webrtc/engine/error_codes.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/screen_share.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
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

void init_gstreamer() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// Loudness of a block as 0..100 over a 60 dB range.
std::uint32_t volume_of(std::int32_t peak) {
  if (peak <= 0) return 0;
  const double db = 20.0 * std::log10(static_cast<double>(peak) / 32768.0);
  return static_cast<std::uint32_t>(std::clamp((db + 60.0) * 100.0 / 60.0, 0.0, 100.0));
}

std::int32_t peak_of(const std::int16_t* pcm, std::size_t n) {
  std::int32_t peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<std::int32_t>(pcm[i])));
  return peak;
}

// A room message on the wire: command (4 bytes), flags (1: reliable, 2: ordered), sequence (4
// bytes), then the data. The channel through the server is always reliable and ordered, so the
// header carries the sender's intent.
constexpr std::size_t header_bytes = 9;

}  // namespace

struct Subscription {
  std::string feed;
  Stream stream = Stream::main;
  std::uint64_t handle = 0;
  std::string user;
  std::unique_ptr<Peer> peer;
  std::atomic<bool> first_video{false};
  std::atomic<bool> first_audio{false};
  std::atomic<std::int32_t> peak{0};
  std::mutex playout_lock;
  std::unique_ptr<Playout> playout;  // only while the playout volume is above 0
  // Loop thread only: the feed's media streams asked for, and whether more came meanwhile.
  std::set<std::string> mids;
  bool later_mids = false;
  bool video_reported = false;
  bool answered = false;  // the first answer went out: the subscription takes updates
  bool offered_media = false;  // the first offer had a picture or sound
};

using namespace engine;  // the engine's own parts and codes

struct WebRtcCallSdk::Engine {
  explicit Engine(Options o) : options(std::move(o)) {
    init_gstreamer();
    loop.start(
        [this] {
          // The first DTLS element of a process makes its certificate; pay for it before a join.
          if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(dtls);
          signalling.start({.event = [this](const JanusMessage& m) { on_event(m); },
                            .closed = [this] { on_link_closed(); },
                            .session_gone = [this] { full_rejoin_now(); }});
        },
        [this] {
          teardown_media();
          signalling.stop();
        });
  }

  ~Engine() {
    loop.run_and_wait([this] {
      leave_room(false);
      stop_device_media();
    });
    loop.stop();
    live_devices = nullptr;
    devices.reset();
  }

  // --- room (loop thread)
  void enter(const EnterParams& p) {
    params = p;
    entering = true;
    in_room = false;
    enter_started = steady_ms();
    attempts = 0;
    connect();
  }

  void connect() {
    const std::string& url = params.signalling.empty() ? options.signalling_url : params.signalling;
    signalling.connect(url, params.user_sig, [this](bool ok) {
      if (ok) {
        attempts = 0;
        on_link_open();
        return;
      }
      retry_connect();
    });
  }

  void retry_connect() {
    if (!entering && !in_room) return;
    if (++attempts > options.max_retries) {
      if (entering) {
        entering = false;
        sinks.with_listener([](CallEvents& l) { l.on_enter_room(-1); });
      } else {
        sinks.with_listener([](CallEvents& l) { l.on_error(-1); });
      }
      return;
    }
    retry_timer = loop.every(100, [this] {
      retry_timer = 0;
      connect();
      return false;
    });
  }

  void on_link_closed() {
    if (!entering && !in_room) return;
    // Keep the media: a reclaimed session keeps its peer connections on the server.
    attempts = 0;
    retry_connect();
  }

  void on_link_open() {
    if (signalling.has_session()) {
      signalling.claim([this](bool ok) {
        if (ok) {
          start_reports();
          return;
        }
        full_rejoin_now();
      });
      return;
    }
    create_session();
  }

  void create_session() {
    signalling.create_session([this](const JanusMessage& m) {
      if (!m.success()) return fail_entry(m);
      start_reports();
      signalling.attach([this](const JanusMessage& a) {
        if (!a.success()) return fail_entry(a);
        pub_handle = a.id;
        join_as_publisher();
      });
    });
  }

  void join_as_publisher() {
    signalling.request(pub_handle, publisher_join(params, params.user_id, params.feeds.main),
                       [this](const JanusMessage& m) { on_joined(m); });
  }

  void fail_entry(const JanusMessage& m) {
    std::int32_t code = -1;
    if (m.error) code = static_cast<std::int32_t>(-m.error->code.value_or(1));
    if (const auto error = m.room().error_code) code = static_cast<std::int32_t>(-*error);
    if (entering) {
      entering = false;
      leave_room(false);
      sinks.with_listener([code](CallEvents& l) { l.on_enter_room(code); });
      return;
    }
    full_rejoin_later();
  }

  void on_joined(const JanusMessage& m) {
    const RoomEvent& joined = m.room();
    if (joined.videoroom != "joined") return fail_entry(m);
    my_feed = joined.id;
    private_id = joined.private_id;
    build_publisher();
    if (entering) {
      entering = false;
      in_room = true;
      const auto elapsed = static_cast<std::int32_t>(steady_ms() - enter_started);
      sinks.with_listener([elapsed](CallEvents& l) { l.on_enter_room(elapsed); });
    }
    publishers(joined.publishers);
    share.resume(in_room);
  }

  void build_publisher() {
    PeerEvents events;
    events.local_description = [this](const std::string& sdp) {
      loop.post([this, sdp] {
        if (!publisher) return;
        // The first offer publishes; a later one (the devices started) renegotiates.
        const char* request = pub_published ? "configure" : "publish";
        signalling.request(
            pub_handle, {{"request", request}},
            [this](const JanusMessage& a) {
              if (!a.jsep || !publisher) return;
              publisher->set_remote_answer(a.jsep->sdp);
              pub_published = true;
              if (media_wanted.load() && !publisher->has_media()) add_media();
            },
            true, "offer", sdp);
      });
    };
    events.candidate = [this](int mline, const std::string& c) {
      signalling.trickle(pub_handle, mline, c);
    };
    events.picture = [this](const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h) {
      local_picture(bgra, w, h);
    };
    events.sound = [this](const std::int16_t* pcm, std::size_t n) { local_sound(pcm, n); };
    auto peer = std::make_unique<Peer>(Role::publisher, options.jitter_ms, std::move(events));
    // Until a device starts, the publication carries only the room-message channel.
    if (!peer->start_publisher(media_wanted.load())) {
      sinks.with_listener([](CallEvents& l) { l.on_error(camera_start_failed); });
      return;
    }
    const std::lock_guard guard(media_lock);
    publisher = std::move(peer);
  }

  // A device started in this call: the publication takes the picture and the sound. Any thread.
  void want_media() {
    if (media_wanted.exchange(true)) return;
    loop.post([this] { add_media(); });
  }

  // Loop thread. Before the first answer, the answer's arrival adds them.
  void add_media() {
    if (!publisher || !pub_published || publisher->has_media()) return;
    if (!publisher->add_media()) sinks.with_listener([](CallEvents& l) { l.on_error(camera_start_failed); });
  }

  void publishers(const std::vector<RoomPublisher>& list) {
    for (const auto& p : list) {
      const std::string& feed = p.id;
      if (feed.empty() || feed == my_feed || feed == share.feed()) continue;
      const auto owner = owner_of(feed, p.display);
      if (!owner) continue;
      const std::string& user = owner->user;
      const Stream stream = owner->stream;
      if (user.empty() || user.size() > 128 || user == params.user_id) continue;
      bool video = false;
      bool audio = false;
      bool channel = false;
      std::vector<std::string> media_mids;
      for (const auto& s : p.streams) {
        if (s.disabled) continue;
        if (s.type == "video") video = true;
        if (s.type == "audio") audio = true;
        if (s.type == "data") channel = true;
        if ((s.type == "video" || s.type == "audio") && !s.mid.empty()) media_mids.push_back(s.mid);
      }
      if (!video && !audio && !channel) continue;
      if (stream == Stream::sub && !video) continue;
      if (const auto known = subs.find(feed); known != subs.end()) {
        add_feed_media(*known->second, media_mids, video);
        continue;
      }
      subscribe(feed, user, video, stream);
      subs[feed]->mids.insert(media_mids.begin(), media_mids.end());
    }
  }

  // Whose feed this is. With the service's key, only a feed the service assigned names a
  // participant, and any other is refused and recorded, once per id and display; without the
  // key, the display names the participant.
  std::optional<FeedOwner> owner_of(const std::string& feed, const std::string& display) {
    if (params.feeds.key.empty()) {
      std::string user = display;
      Stream stream = Stream::main;
      if (user.ends_with(sub_stream_mark)) {
        user.resize(user.size() - sub_stream_mark.size());
        stream = Stream::sub;
      }
      return FeedOwner{user, stream};
    }
    auto owner = feed_owner(feed, display, params.str_room_id, params.feeds.key);
    if (owner) return owner;
    if (refused_feeds.size() >= 1024) refused_feeds.clear();  // a flood of ids stays bounded
    if (refused_feeds.insert(feed + "/" + display).second) {
      sinks.with_listener([](CallEvents& l) { l.on_warning(feed_refused); });
    }
    return std::nullopt;
  }

  void subscribe(const std::string& feed, const std::string& user, bool video, Stream stream) {
    if (subs.contains(feed)) return;
    if (stream == Stream::main) feed_users[feed] = user;
    auto sub = std::make_shared<Subscription>();
    sub->feed = feed;
    sub->user = user;
    sub->stream = stream;
    subs[feed] = sub;
    const bool known = std::any_of(subs.begin(), subs.end(), [&](const auto& e) {
      return e.first != feed && e.second->user == user;
    });
    if (!known) sinks.with_listener([&](CallEvents& l) { l.on_remote_user_enter(user); });
    if (stream == Stream::sub) {
      sinks.with_listener([&](CallEvents& l) { l.on_user_sub_stream_available(user, true); });
    } else if (video) {
      sub->video_reported = true;
      sinks.with_listener([&](CallEvents& l) { l.on_user_video_available(user, true); });
    }
    std::weak_ptr<Subscription> weak = sub;
    signalling.attach([this, weak](const JanusMessage& a) {
      auto s = weak.lock();
      if (!s || !a.success()) return;
      s->handle = a.id;
      Json body = {{"request", "join"}, {"ptype", "subscriber"},
                   {"room", params.str_room_id}, {"streams", {{{"feed", s->feed}}}}};
      if (private_id != 0) body["private_id"] = private_id;
      if (!params.private_map_key.empty()) body["pin"] = params.private_map_key;
      signalling.request(s->handle, std::move(body),
                         [this, weak](const JanusMessage& m) { on_subscription_offer(weak, m); });
    });
  }

  // A feed that started its devices after we subscribed: ask for its new streams on the same
  // subscription; the server offers again and the channel stays open.
  void add_feed_media(Subscription& s, const std::vector<std::string>& mids, bool video) {
    Json wanted = Json::array();
    for (const auto& mid : mids) {
      if (!mid.empty() && s.mids.insert(mid).second) wanted.push_back({{"feed", s.feed}, {"mid", mid}});
    }
    if (wanted.empty()) return;
    if (video && !s.video_reported && s.stream == Stream::main) {
      s.video_reported = true;
      sinks.with_listener([&](CallEvents& l) { l.on_user_video_available(s.user, true); });
    }
    if (s.handle == 0 || !s.answered) {
      s.later_mids = true;  // asked for once the subscription's first answer is sent
      return;
    }
    update_subscription(s, wanted);
  }

  void update_subscription(Subscription& s, const Json& wanted, int tries = 0) {
    std::weak_ptr<Subscription> weak;
    if (const auto it = subs.find(s.feed); it != subs.end()) weak = it->second;
    signalling.request(
        s.handle, {{"request", "update"}, {"subscribe", wanted}},
        [this, weak, wanted, tries](const JanusMessage& m) {
          auto sub = weak.lock();
          if (!sub || !sub->peer) return;
          if (m.jsep) {
            sub->peer->answer_offer(m.jsep->sdp);
            return;
          }
          // Refused while the subscription was still negotiating: ask again shortly.
          if ((m.room().error_code || m.error) && tries < 10) {
            loop.every(200, [this, weak, wanted, tries] {
              if (auto again = weak.lock(); again && again->peer) {
                update_subscription(*again, wanted, tries + 1);
              }
              return false;
            });
          }
        });
  }

  void on_subscription_offer(const std::weak_ptr<Subscription>& weak, const JanusMessage& m) {
    auto s = weak.lock();
    if (!s || !m.jsep) return;
    Subscription* raw = s.get();
    PeerEvents events;
    const std::uint64_t handle = s->handle;
    events.local_description = [this, handle](const std::string& sdp) {
      loop.post([this, handle, sdp] {
        signalling.request(handle, {{"request", "start"}}, {}, false, "answer", sdp);
        for (auto& [feed, sub] : subs) {
          if (sub->handle != handle || sub->answered) continue;
          sub->answered = true;
          // Streams the feed gained while this subscription was being made.
          if (sub->later_mids && !sub->offered_media) {
            Json wanted = Json::array();
            for (const auto& mid : sub->mids) wanted.push_back({{"feed", sub->feed}, {"mid", mid}});
            if (!wanted.empty()) update_subscription(*sub, wanted);
          }
          sub->later_mids = false;
        }
      });
    };
    events.candidate = [this, handle](int mline, const std::string& c) {
      signalling.trickle(handle, mline, c);
    };
    // The sender of a relayed message is the participant of this subscription's feed, as the
    // server knows it; nothing in the message itself names it.
    events.message = [this, raw](const std::uint8_t* data, std::size_t size) {
      if (size <= header_bytes) return;
      const std::uint32_t command = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                                    (std::uint32_t{data[2]} << 8) | data[3];
      const std::uint32_t sequence = (std::uint32_t{data[5]} << 24) | (std::uint32_t{data[6]} << 16) |
                                     (std::uint32_t{data[7]} << 8) | data[8];
      sinks.with_listener([&](CallEvents& l) {
        l.on_custom_message(raw->user, command, sequence, data + header_bytes,
                            static_cast<std::uint32_t>(size - header_bytes));
      });
    };
    events.picture = [this, raw](const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h) {
      remote_picture(*raw, bgra, w, h);
    };
    events.sound = [this, raw](const std::int16_t* pcm, std::size_t n) {
      remote_sound(*raw, pcm, n);
    };
    auto peer = std::make_unique<Peer>(Role::subscriber, options.jitter_ms, std::move(events));
    const std::string& offer = m.jsep->sdp;
    s->offered_media = offer.find("m=video") != std::string::npos ||
                       offer.find("m=audio") != std::string::npos;
    if (!peer->start_subscriber(offer)) return;
    for (const auto& c : pending_candidates[handle]) peer->add_candidate(c.first, c.second);
    pending_candidates.erase(handle);
    if (s->stream == Stream::main) update_playout(*s);
    const std::lock_guard guard(media_lock);
    s->peer = std::move(peer);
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
      audio_probe_at = 0;
      if (live_devices.load()->devices(DeviceType::speaker).empty() &&
          live_devices.load()->devices(DeviceType::microphone).empty()) {
        live_devices.load()->rescan();
        audio_probe_at = steady_ms();
      }
    }
    const std::string now = live_devices.load()->current_device(DeviceType::speaker);
    const std::uint64_t generation = live_devices.load()->generation();
    const bool moved = now != playout_speaker;
    if (!moved && generation == playout_generation) return;
    playout_speaker = now;
    playout_generation = generation;
    for (auto& [feed, s] : subs) {
      if (s->stream != Stream::main || !s->peer) continue;
      if (moved) {
        std::unique_ptr<Playout> old;
        const std::lock_guard guard(s->playout_lock);
        old = std::move(s->playout);
      }
      update_playout(*s);
    }
  }

  void device_failed(DeviceType type, const std::string& id) {
    // A device that is gone is for the host to notice at its next list refresh; one that is
    // there and cannot be opened is refused. A dead sound server keeps its devices listed
    // until the providers are probed again.
    if (type != DeviceType::camera) {
      live_devices.load()->rescan();
      audio_probe_at = steady_ms();
    }
    const auto list = live_devices.load()->devices(type);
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
    camera.reset();
    if (!real_devices() || custom_main.load() || !preview.load()) return;
    camera_in_use = live_devices.load()->current_device(DeviceType::camera);
    const std::uint64_t gen = ++camera_gen;
    camera = DevicePipeline::camera(
        live_devices.load()->make_element(DeviceType::camera),
        [this](const std::uint8_t* i420, std::size_t size, std::uint32_t w, std::uint32_t h) {
          const std::lock_guard guard(media_lock);
          if (publisher) publisher->push_video(i420, size, w, h);
        },
        [this, gen] {
          loop.post([this, gen] {
            if (gen != camera_gen || !camera) return;
            camera.reset();
            device_failed(DeviceType::camera, camera_in_use);
          });
        });
    if (!camera) device_failed(DeviceType::camera, camera_in_use);
  }

  void start_microphone_capture() {
    microphone.reset();
    if (!real_devices() || custom_audio.load()) return;
    mic_in_use = live_devices.load()->current_device(DeviceType::microphone);
    const std::uint64_t gen = ++mic_gen;
    mic_first = false;
    microphone = DevicePipeline::microphone(
        live_devices.load()->make_element(DeviceType::microphone),
        [this](const std::int16_t* pcm, std::size_t n) {
          if (!mic_first.exchange(true)) {
            sinks.with_listener([](CallEvents& l) { l.on_microphone_ready(); });
          }
          if (!mic_sending.load()) return;
          const std::lock_guard guard(media_lock);
          if (publisher) publisher->push_audio(pcm, n, 16000);
        },
        [this, gen] {
          loop.post([this, gen] {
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

  void drop_feed(const std::string& feed, bool left) {
    const auto it = subs.find(feed);
    if (it == subs.end()) {
      // Unpublished first, now gone from the room.
      const auto known = feed_users.find(feed);
      if (left && known != feed_users.end()) {
        const std::string user = known->second;
        feed_users.erase(known);
        sinks.with_listener([&](CallEvents& l) { l.on_remote_user_leave(user, 0); });
      }
      return;
    }
    auto sub = it->second;
    {
      const std::lock_guard guard(media_lock);
      subs.erase(it);
    }
    const std::string user = sub->user;
    if (sub->handle != 0) signalling.detach(sub->handle);
    sub->peer.reset();
    if (sub->stream == Stream::sub) {
      // The share ended; its participant stays.
      sinks.with_listener([&](CallEvents& l) { l.on_user_sub_stream_available(user, false); });
      return;
    }
    if (left) feed_users.erase(feed);
    const bool still = std::any_of(subs.begin(), subs.end(), [&](const auto& e) {
      return e.second->user == user && e.second->stream == Stream::main;
    });
    if (still) return;
    sinks.with_listener([&](CallEvents& l) {
      l.on_user_video_available(user, false);
      if (left) l.on_remote_user_leave(user, 0);
    });
  }

  void on_event(const JanusMessage& m) {
    const std::string& kind = m.janus;
    const std::uint64_t sender = m.sender;
    if (kind == "trickle") {
      if (!m.candidate || m.candidate->completed) return;
      const int mline = m.candidate->mline;
      const std::string& cand = m.candidate->candidate;
      if (sender == pub_handle && publisher) {
        publisher->add_candidate(mline, cand);
        return;
      }
      if (share.take_candidate(sender, mline, cand)) return;
      for (auto& [feed, s] : subs) {
        if (s->handle == sender) {
          if (s->peer) {
            s->peer->add_candidate(mline, cand);
          } else {
            pending_candidates[sender].emplace_back(mline, cand);
          }
        }
      }
      return;
    }
    if (kind == "timeout") {
      full_rejoin_now();
      return;
    }
    if (kind == "hangup" && sender == pub_handle && in_room) {
      full_rejoin_later();
      return;
    }
    if (kind == "hangup" && share.take_hangup(sender, in_room)) return;
    if (kind == "event" && sender != pub_handle) {
      // A subscription the server offers again by itself (an update it had to put off).
      if (!m.jsep || m.jsep->type != "offer") return;
      for (auto& [feed, s] : subs) {
        if (s->handle == sender && s->peer) s->peer->answer_offer(m.jsep->sdp);
      }
      return;
    }
    if (kind != "event" || sender != pub_handle) return;
    const RoomEvent& event = m.room();
    publishers(event.publishers);
    if (event.joining) {
      const auto owner = owner_of(event.joining->id, event.joining->display);
      // A participant's share is no participant of its own.
      if (owner && !owner->user.empty() && owner->stream == Stream::main) {
        sinks.with_listener([&](CallEvents& l) { l.on_remote_user_enter(owner->user); });
      }
    }
    if (!event.unpublished.empty() && event.unpublished != "ok") drop_feed(event.unpublished, false);
    if (!event.leaving.empty() && event.leaving != "ok") drop_feed(event.leaving, true);
  }

  void start_reports() {
    loop.stop_timer(volume_timer);
    volume_timer = loop.every(volume_interval, [this] {
      report_volumes();
      return true;
    });
    loop.stop_timer(stats_timer);
    stats_timer = loop.every(2000, [this] {
      report_statistics();
      return true;
    });
  }

  void teardown_media() {
    signalling.stop_keepalive();
    loop.stop_timer(volume_timer);
    loop.stop_timer(stats_timer);
    std::unique_ptr<Peer> pub;
    std::map<std::string, std::shared_ptr<Subscription>> old;
    {
      const std::lock_guard guard(media_lock);
      pub = std::move(publisher);
      old.swap(subs);
    }
    pub.reset();
    share.drop(false);
    for (auto& [feed, s] : old) s->peer.reset();
    pending_candidates.clear();
    feed_users.clear();
    refused_feeds.clear();
    pub_handle = 0;
    pub_published = false;
    my_feed.clear();
    private_id = 0;
  }

  // Janus keeps nothing across a restart: a new session, new handles, a new publication and new
  // subscriptions. The users stay as the host knows them; their new feeds come with the join.
  void full_rejoin_now() {
    teardown_media();
    signalling.close();
    attempts = 0;
    if (in_room || entering) connect();
  }
  void full_rejoin_later() {
    teardown_media();
    signalling.close();
    attempts = 0;
    retry_connect();
  }

  void leave_room(bool report) {
    const bool was = in_room || entering;  // the exit is answered either way
    share.drop(true);
    media_wanted = false;
    in_room = false;
    entering = false;
    loop.stop_timer(retry_timer);
    if (signalling.open()) {
      if (pub_handle != 0) signalling.request(pub_handle, {{"request", "leave"}}, {}, false);
      signalling.destroy_session();
    }
    teardown_media();
    signalling.close();
    (void)was;
    if (report) sinks.with_listener([](CallEvents& l) { l.on_exit_room(0); });
  }

  // The speaker opens only while something is to be heard.
  void update_playout(Subscription& s) {
    const int volume = playout_volume.load();
    std::unique_ptr<Playout> old;
    {
      const std::lock_guard guard(s.playout_lock);
      if (volume <= 0) {
        old = std::move(s.playout);
      } else if (s.playout) {
        s.playout->set_volume(volume);
        return;
      }
    }
    if (volume <= 0) return;
    auto made = std::make_unique<Playout>(volume, speaker_sink());
    if (!made->playing()) return;
    const std::lock_guard guard(s.playout_lock);
    if (!s.playout) s.playout = std::move(made);
  }

  // --- media (GStreamer's threads)
  void local_picture(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h) {
    if (!preview.load()) return;
    VideoFrame frame;
    frame.data = bgra;
    frame.length = std::size_t{w} * h * 4;
    frame.width = w;
    frame.height = h;
    sinks.local_picture(frame, !local_first.exchange(true));
  }

  void local_sound(const std::int16_t* pcm, std::size_t n) {
    if (!mic_sending.load()) return;
    local_peak.store(std::max(local_peak.load(), peak_of(pcm, n)));
    // Blocks of 960 samples, 20 ms at 48 kHz mono, as the host asks for them.
    const std::lock_guard guard(block_lock);
    for (std::size_t i = 0; i < n; ++i) {
      block.push_back(pcm[i]);
      if (block.size() == AudioRouteFormat::samples_per_block) {
        const AudioFrame frame{AudioFrame::pcm16, block.data(), block.size() * 2, 48000, 1};
        sinks.local_block(frame);
        block.clear();
      }
    }
  }

  void remote_picture(Subscription& s, const std::uint8_t* bgra, std::uint32_t w,
                      std::uint32_t h) {
    VideoFrame frame;
    frame.data = bgra;
    frame.length = std::size_t{w} * h * 4;
    frame.width = w;
    frame.height = h;
    sinks.remote_picture(s.user, s.stream, frame, !s.first_video.exchange(true));
  }

  void remote_sound(Subscription& s, const std::int16_t* pcm, std::size_t n) {
    if (remote_muted.load()) return;
    const std::int32_t peak = peak_of(pcm, n);
    s.peak.store(std::max(s.peak.load(), peak));
    const bool first = peak > 0 && !s.first_audio.exchange(true);
    sinks.remote_sound(s.user, AudioFrame{AudioFrame::pcm16, pcm, n * 2, 48000, 1}, first);
    const std::lock_guard playing(s.playout_lock);
    if (s.playout) s.playout->push(pcm, n);
  }

  void report_volumes() {
    check_speaker();
    share.check_window();
    std::vector<VolumeEntry> volumes;
    volumes.push_back({"", mic_sending.load() ? volume_of(local_peak.exchange(0)) : 0U});
    std::map<std::string, std::uint32_t> loudest;
    for (auto& [feed, s] : subs) {
      auto& v = loudest[s->user];
      v = std::max(v, volume_of(s->peak.exchange(0)));
    }
    for (const auto& [user, v] : loudest) volumes.push_back({user, v});
    sinks.with_listener([&](CallEvents& l) { l.on_user_volumes(volumes, 0); });
  }

  void report_statistics() {
    Statistics st;
    const auto kbps = [](std::uint64_t bytes) { return static_cast<std::uint32_t>(bytes * 8 / 2000); };
    if (publisher) {
      st.local.push_back({"", kbps(publisher->tx_video_bytes.exchange(0)),
                          kbps(publisher->tx_audio_bytes.exchange(0)), 15});
      st.rtt = publisher->rtt_ms.load();
      st.up_loss = publisher->loss_pct.load();
      publisher->request_stats();  // for the next report
    }
    for (auto& [feed, s] : subs) {
      if (!s->peer) continue;
      st.down_loss = std::max(st.down_loss, s->peer->loss_pct.load());
      s->peer->request_stats();
      st.remote.push_back({s->user, kbps(s->peer->rx_video_bytes.exchange(0)),
                           kbps(s->peer->rx_audio_bytes.exchange(0)),
                           static_cast<std::uint32_t>(s->peer->rx_frames.exchange(0) / 2)});
    }
    sinks.with_listener([&](CallEvents& l) { l.on_statistics(st); });
  }

  Options options;
  EnterParams params;  // loop thread
  engine::EventLoop loop;
  engine::CallSinks sinks;
  engine::Signalling signalling{loop};
  engine::ScreenShare share{loop, signalling, sinks, params, options.jitter_ms, options.x11_display};

  // Loop thread only.
  bool entering = false;
  bool in_room = false;
  std::int64_t enter_started = 0;
  std::uint32_t attempts = 0;
  guint retry_timer = 0;
  guint volume_timer = 0;
  guint stats_timer = 0;
  guint volume_interval = 100;
  std::uint64_t pub_handle = 0;
  std::string my_feed;
  bool pub_published = false;
  std::uint64_t private_id = 0;
  std::map<std::uint64_t, std::vector<std::pair<int, std::string>>> pending_candidates;
  std::map<std::string, std::string> feed_users;  // feed → participant, as the server names it
  std::set<std::string> refused_feeds;  // "<id>/<display>" recorded already

  // The peers: changed on the loop under `media_lock`, used by callers' threads under it.
  std::mutex media_lock;
  std::unique_ptr<Peer> publisher;
  std::map<std::string, std::shared_ptr<Subscription>> subs;

  // Kept across rejoins: a muted microphone stays muted.
  std::atomic<bool> mic_sending{false};
  std::atomic<bool> preview{false};
  std::atomic<bool> media_wanted{false};  // a device started in this call: publish media
  std::atomic<bool> remote_muted{false};
  std::atomic<int> playout_volume{100};
  SpeakerTest speaker_test;
  std::atomic<bool> local_first{false};
  std::atomic<std::int32_t> local_peak{0};
  std::mutex block_lock;
  std::vector<std::int16_t> block;
  std::atomic<std::uint32_t> sequence{0};

  // Devices: the monitor from the first device_manager() call (a real call); the pipelines on
  // the loop thread.
  std::once_flag devices_once;
  std::unique_ptr<GstDevices> devices;
  std::atomic<GstDevices*> live_devices{nullptr};  // set once `devices` is made: read anywhere
  std::atomic<bool> custom_main{false};
  std::atomic<bool> custom_audio{false};
  std::unique_ptr<DevicePipeline> camera;
  std::unique_ptr<DevicePipeline> microphone;
  std::uint64_t camera_gen = 0;
  std::uint64_t mic_gen = 0;
  std::string camera_in_use;
  std::string mic_in_use;
  std::string playout_speaker;
  std::uint64_t playout_generation = 0;
  std::int64_t audio_probe_at = 0;  // 0: the sound server is not known to have failed
  std::atomic<bool> mic_first{false};
};

WebRtcCallSdk::WebRtcCallSdk(Options options)
    : engine_(std::make_unique<Engine>(std::move(options))) {}

WebRtcCallSdk::~WebRtcCallSdk() = default;

void WebRtcCallSdk::prepare_in_background() {
  struct Preparation {
    std::thread thread;
    ~Preparation() {
      if (thread.joinable()) thread.join();
    }
  };
  static Preparation preparation;
  static std::once_flag once;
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
        if (GstElement* e = gst_element_factory_make(name, nullptr)) gst_object_unref(e);
      }
    });
  });
}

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
  engine_->loop.post([e = engine_.get(), params] { e->enter(params); });
}

void WebRtcCallSdk::exit_room() {
  engine_->loop.post([e = engine_.get()] { e->leave_room(true); });
}

void WebRtcCallSdk::start_local_preview() {
  engine_->preview = true;
  engine_->local_first = false;  // each start is confirmed by its first picture
  engine_->want_media();
  engine_->loop.post([e = engine_.get()] { e->start_camera_capture(); });
}

void WebRtcCallSdk::stop_local_preview() {
  engine_->preview = false;
  engine_->loop.post([e = engine_.get()] { e->camera.reset(); });
}

void WebRtcCallSdk::start_local_audio(int /*quality*/) {
  engine_->mic_sending = true;
  engine_->want_media();
  if (engine_->real_devices() && !engine_->custom_audio.load()) {
    // Ready with the first block from the microphone.
    engine_->loop.post([e = engine_.get()] { e->start_microphone_capture(); });
    return;
  }
  engine_->sinks.with_listener([](CallEvents& l) { l.on_microphone_ready(); });
}

void WebRtcCallSdk::stop_local_audio() {
  engine_->mic_sending = false;
  engine_->loop.post([e = engine_.get()] { e->microphone.reset(); });
}
void WebRtcCallSdk::mute_local_audio(bool mute) { engine_->mic_sending = !mute; }
void WebRtcCallSdk::mute_all_remote_audio(bool mute) { engine_->remote_muted = mute; }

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
  if (stream != Stream::sub) return;
  engine_->loop.post([e = engine_.get(), params] { e->share.set_encoder(params); });
}

void WebRtcCallSdk::enable_volume_evaluation(std::uint32_t interval_ms) {
  engine_->loop.post([e = engine_.get(), interval_ms] {
    e->volume_interval = std::max<std::uint32_t>(interval_ms, 20);
  });
}

void WebRtcCallSdk::enable_custom_video_capture(Stream stream, bool enable) {
  if (stream == Stream::main) engine_->custom_main = enable;
  if (stream == Stream::sub) {
    engine_->loop.post([e = engine_.get(), enable] { e->share.feed_by_host(enable, e->in_room); });
    return;
  }
  if (enable) engine_->preview = true;
}

void WebRtcCallSdk::enable_custom_audio_capture(bool enable) { engine_->custom_audio = enable; }

std::uint64_t WebRtcCallSdk::generate_custom_timestamp() {
  return static_cast<std::uint64_t>(steady_ms());
}

void WebRtcCallSdk::send_custom_video_frame(Stream stream, const VideoFrame& frame) {
  if (frame.pixel_format != VideoFrame::i420 || frame.data == nullptr) return;
  if (stream == Stream::sub) {
    engine_->share.push(frame);
    return;
  }
  engine_->want_media();
  const std::lock_guard guard(engine_->media_lock);
  if (engine_->publisher) {
    engine_->publisher->push_video(frame.data, frame.length, frame.width, frame.height);
  }
}

void WebRtcCallSdk::send_custom_audio_frame(const AudioFrame& frame, std::uint64_t) {
  if (!engine_->mic_sending.load() || frame.format != AudioFrame::pcm16 || frame.channels != 1 ||
      frame.data == nullptr) {
    return;
  }
  engine_->want_media();
  const std::lock_guard guard(engine_->media_lock);
  if (engine_->publisher) {
    engine_->publisher->push_audio(frame.data, frame.length / 2, frame.sample_rate);
  }
}

void WebRtcCallSdk::set_local_processed_audio_format(std::uint32_t, std::uint32_t, std::uint32_t,
                                                     bool) {}

void WebRtcCallSdk::set_audio_frame_callback(AudioSink* sink) {
  engine_->sinks.set_audio_sink(sink);
}

void WebRtcCallSdk::set_playout_volume(int volume) {
  engine_->playout_volume = std::clamp(volume, 0, 100);
  engine_->loop.post([e = engine_.get()] {
    for (auto& [feed, s] : e->subs) {
      if (s->stream == Stream::main && s->peer) e->update_playout(*s);
    }
  });
}

bool WebRtcCallSdk::send_custom_message(std::uint32_t command, const std::uint8_t* data,
                                        std::uint32_t length, bool reliable, bool ordered) {
  if (data == nullptr || length == 0 || length > 4096) return false;
  std::vector<std::uint8_t> wire(header_bytes + length);
  wire[0] = static_cast<std::uint8_t>(command >> 24);
  wire[1] = static_cast<std::uint8_t>(command >> 16);
  wire[2] = static_cast<std::uint8_t>(command >> 8);
  wire[3] = static_cast<std::uint8_t>(command);
  wire[4] = static_cast<std::uint8_t>((reliable ? 1 : 0) | (ordered ? 2 : 0));
  const std::uint32_t seq = engine_->sequence.fetch_add(1) + 1;
  wire[5] = static_cast<std::uint8_t>(seq >> 24);
  wire[6] = static_cast<std::uint8_t>(seq >> 16);
  wire[7] = static_cast<std::uint8_t>(seq >> 8);
  wire[8] = static_cast<std::uint8_t>(seq);
  std::copy(data, data + length, wire.begin() + header_bytes);
  const std::lock_guard guard(engine_->media_lock);
  return engine_->publisher && engine_->publisher->send_message(wire.data(), wire.size(), reliable);
}

void WebRtcCallSdk::call_experimental_api(std::string_view json) {
  auto parsed = base::json::parse(json);
  if (!parsed || !parsed->is_object() || parsed->value("api", "") != "updatePrivateMapKey") return;
  const Json params = parsed->value("params", Json::object());
  const std::string key = params.is_object() ? params.value("privateMapKey", "") : "";
  if (key.empty()) return;
  engine_->loop.post([e = engine_.get(), key] { e->params.private_map_key = key; });
}

DeviceManager* WebRtcCallSdk::device_manager() {
  Engine* e = engine_.get();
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
  if (window != 0) engine_->share.exclude_window(window);
}

void WebRtcCallSdk::select_screen_target(const ScreenSource& source,
                                         const CaptureProperties& properties) {
  ShareTarget target;
  target.kind = source.type == ScreenSource::window_type ? ShareTarget::Kind::window
                                                         : ShareTarget::Kind::screen;
  target.handle = source.handle;
  if (target.kind == ShareTarget::Kind::screen) {
    target.x = source.x;
    target.y = source.y;
    target.width = static_cast<std::uint32_t>(std::max(source.width, 0));
    target.height = static_cast<std::uint32_t>(std::max(source.height, 0));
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
  engine_->loop.post([e = engine_.get(), params] { e->share.start_capture(params, e->in_room); });
}

void WebRtcCallSdk::stop_screen_capture() {
  engine_->loop.post([e = engine_.get()] { e->share.stop_capture(); });
}

int WebRtcCallSdk::start_speaker_test(std::string_view path) {
  return engine_->speaker_test.start(std::string(path), 100, engine_->speaker_sink());
}

void WebRtcCallSdk::stop_speaker_test() { engine_->speaker_test.stop(); }

}  // namespace native::call::webrtc
