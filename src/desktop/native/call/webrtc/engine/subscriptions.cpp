#include "desktop/native/call/webrtc/engine/subscriptions.hpp"

#include <algorithm>

#include "desktop/native/call/webrtc/engine/error_codes.hpp"
#include "desktop/native/call/webrtc/engine/loudness.hpp"
#include "desktop/native/call/webrtc/engine/room_message.hpp"
#include "desktop/native/call/webrtc/engine/statistics_period.hpp"
#include "desktop/native/call/webrtc/peer.hpp"
#include "desktop/native/call/webrtc/playout.hpp"

namespace native::call::webrtc::engine {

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
  bool answered = false;       // the first answer went out: the subscription takes updates
  bool offered_media = false;  // the first offer had a picture or sound
};

Subscriptions::Subscriptions(EventLoop& loop, Signalling& signalling, CallSinks& sinks,
                             const EnterParams& params, std::uint32_t jitter_ms,
                             std::function<GstElement*()> speaker_sink)
    : loop_(loop),
      signalling_(signalling),
      sinks_(sinks),
      params_(params),
      jitter_ms_(jitter_ms),
      speaker_sink_(std::move(speaker_sink)) {}

Subscriptions::~Subscriptions() = default;

void Subscriptions::joined_as(std::string own_feed, std::uint64_t private_id) {
  own_feed_ = std::move(own_feed);
  private_id_ = private_id;
}

void Subscriptions::publishers(const std::vector<RoomPublisher>& list,
                               const std::string& share_feed) {
  for (const auto& p : list) {
    const std::string& feed = p.id;
    if (feed.empty() || feed == own_feed_ || feed == share_feed) continue;
    const auto owner = owner_of(feed, p.display);
    if (!owner) continue;
    const std::string& user = owner->user;
    const Stream stream = owner->stream;
    if (user.empty() || user.size() > 128 || user == params_.user_id) continue;
    bool video = false;
    bool audio = false;
    bool channel = false;
    std::vector<std::string> media_mids;
    for (const auto& s : p.streams) {
      if (s.disabled) continue;
      // A camera that is off keeps its stream, subscribed for the moment it starts again.
      if (s.type == "video" && s.description != kPictureOff) video = true;
      if (s.type == "audio") audio = true;
      if (s.type == "data") channel = true;
      if ((s.type == "video" || s.type == "audio") && !s.mid.empty()) media_mids.push_back(s.mid);
    }
    if (!video && !audio && !channel) continue;
    if (stream == Stream::sub && !video) continue;
    if (const auto known = subs_.find(feed); known != subs_.end()) {
      add_feed_media(*known->second, media_mids, video);
      continue;
    }
    subscribe(feed, user, video, stream);
    subs_[feed]->mids.insert(media_mids.begin(), media_mids.end());
  }
}

void Subscriptions::notices(const RoomEvent& event) {
  if (event.joining) {
    const auto owner = owner_of(event.joining->id, event.joining->display);
    // A participant's share is no participant of its own.
    if (owner && !owner->user.empty() && owner->stream == Stream::main) {
      sinks_.with_listener([&](CallEvents& l) { l.on_remote_user_enter(owner->user); });
    }
  }
  if (!event.unpublished.empty() && event.unpublished != "ok") drop_feed(event.unpublished, false);
  if (!event.leaving.empty() && event.leaving != "ok") drop_feed(event.leaving, true);
  if (!event.kicked.empty()) drop_feed(event.kicked, true);
}

// Whose feed this is. With the service's key, only a feed the service assigned names a
// participant, and any other is refused and recorded, once per id and display; without the
// key, the display names the participant.
std::optional<FeedOwner> Subscriptions::owner_of(const std::string& feed,
                                                 const std::string& display) {
  if (params_.feeds.key.empty()) {
    std::string user = display;
    Stream stream = Stream::main;
    if (user.ends_with(sub_stream_mark)) {
      user.resize(user.size() - sub_stream_mark.size());
      stream = Stream::sub;
    }
    return FeedOwner{user, stream};
  }
  auto owner = feed_owner(feed, display, params_.str_room_id, params_.feeds.key);
  if (owner) return owner;
  if (refused_feeds_.size() >= 1024) refused_feeds_.clear();  // a flood of ids stays bounded
  if (refused_feeds_.insert(feed + "/" + display).second) {
    sinks_.with_listener([](CallEvents& l) { l.on_warning(feed_refused); });
  }
  return std::nullopt;
}

void Subscriptions::subscribe(const std::string& feed, const std::string& user, bool video,
                              Stream stream) {
  if (subs_.contains(feed)) return;
  if (stream == Stream::main) feed_users_[feed] = user;
  auto sub = std::make_shared<Subscription>();
  sub->feed = feed;
  sub->user = user;
  sub->stream = stream;
  {
    const std::lock_guard guard(lock_);
    subs_[feed] = sub;
  }
  const bool known = std::any_of(subs_.begin(), subs_.end(), [&](const auto& e) {
    return e.first != feed && e.second->user == user;
  });
  if (!known) sinks_.with_listener([&](CallEvents& l) { l.on_remote_user_enter(user); });
  if (stream == Stream::sub) {
    sinks_.with_listener([&](CallEvents& l) { l.on_user_sub_stream_available(user, true); });
  } else if (video) {
    sub->video_reported = true;
    sinks_.with_listener([&](CallEvents& l) { l.on_user_video_available(user, true); });
  }
  std::weak_ptr<Subscription> weak = sub;
  signalling_.attach([this, weak](const JanusMessage& a) {
    auto s = weak.lock();
    if (!s || !a.success()) return;
    s->handle = a.id;
    Json body = {{"request", "join"},
                 {"ptype", "subscriber"},
                 {"room", params_.str_room_id},
                 {"streams", {{{"feed", s->feed}}}}};
    if (private_id_ != 0) body["private_id"] = private_id_;
    if (!params_.private_map_key.empty()) body["pin"] = params_.private_map_key;
    if (!params_.user_sig.empty()) body["token"] = params_.user_sig;
    signalling_.request(s->handle, std::move(body),
                        [this, weak](const JanusMessage& m) { on_offer(weak, m); });
  });
}

// A feed that started its devices after we subscribed: ask for its new streams on the same
// subscription; the server offers again and the channel stays open.
void Subscriptions::add_feed_media(Subscription& s, const std::vector<std::string>& mids,
                                   bool video) {
  Json wanted = Json::array();
  for (const auto& mid : mids) {
    if (!mid.empty() && s.mids.insert(mid).second)
      wanted.push_back({{"feed", s.feed}, {"mid", mid}});
  }
  // Each listing names all of a feed's streams: a picture no longer listed as sent is a camera
  // that stopped, and one listed again a camera that started, under the same subscription.
  if (s.stream == Stream::main && video != s.video_reported) {
    s.video_reported = video;
    sinks_.with_listener([&](CallEvents& l) { l.on_user_video_available(s.user, video); });
  }
  if (wanted.empty()) return;
  if (s.handle == 0 || !s.answered) {
    s.later_mids = true;  // asked for once the subscription's first answer is sent
    return;
  }
  update(s, wanted);
}

void Subscriptions::update(Subscription& s, const Json& wanted, int tries) {
  std::weak_ptr<Subscription> weak;
  if (const auto it = subs_.find(s.feed); it != subs_.end()) weak = it->second;
  signalling_.request(s.handle, {{"request", "update"}, {"subscribe", wanted}},
                      [this, weak, wanted, tries](const JanusMessage& m) {
                        auto sub = weak.lock();
                        if (!sub || !sub->peer) return;
                        if (m.jsep) {
                          sub->peer->answer_offer(m.jsep->sdp);
                          return;
                        }
                        // Refused while the subscription was still negotiating: ask again shortly.
                        if ((m.room().error_code || m.error) && tries < 10) {
                          loop_.every(200, [this, weak, wanted, tries] {
                            if (auto again = weak.lock(); again && again->peer)
                              update(*again, wanted, tries + 1);
                            return false;
                          });
                        }
                      });
}

void Subscriptions::on_offer(const std::weak_ptr<Subscription>& weak, const JanusMessage& m) {
  auto s = weak.lock();
  if (!s || !m.jsep) return;
  Subscription* raw = s.get();
  PeerEvents events;
  const std::uint64_t handle = s->handle;
  events.local_description = [this, handle](const std::string& sdp) {
    loop_.post([this, handle, sdp] {
      signalling_.request(handle, {{"request", "start"}}, {}, false, "answer", sdp);
      on_answered(handle);
    });
  };
  events.candidate = [this, handle](int mline, const std::string& c) {
    signalling_.trickle(handle, mline, c);
  };
  // The sender of a relayed message is the participant of this subscription's feed, as the
  // server knows it; nothing in the message itself names it.
  events.message = [this, raw](const std::uint8_t* data, std::size_t size) {
    const auto message = decode_room_message(data, size);
    if (!message) return;
    sinks_.with_listener([&](CallEvents& l) {
      l.on_custom_message(raw->user, message->command, message->sequence, message->data,
                          static_cast<std::uint32_t>(message->length));
    });
  };
  events.picture = [this, raw](const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h) {
    picture(*raw, bgra, w, h);
  };
  events.sound = [this, raw](const std::int16_t* pcm, std::size_t n) { sound(*raw, pcm, n); };
  auto peer = std::make_unique<Peer>(Role::subscriber, jitter_ms_, std::move(events));
  const std::string& offer = m.jsep->sdp;
  s->offered_media =
      offer.find("m=video") != std::string::npos || offer.find("m=audio") != std::string::npos;
  if (!peer->start_subscriber(offer)) return;
  for (const auto& c : pending_candidates_[handle]) peer->add_candidate(c.first, c.second);
  pending_candidates_.erase(handle);
  if (s->stream == Stream::main) update_playout(*s);
  const std::lock_guard guard(lock_);
  s->peer = std::move(peer);
}

void Subscriptions::on_answered(std::uint64_t handle) {
  for (auto& [feed, sub] : subs_) {
    if (sub->handle != handle || sub->answered) continue;
    sub->answered = true;
    // Streams the feed gained while this subscription was being made.
    if (sub->later_mids && !sub->offered_media) {
      Json wanted = Json::array();
      for (const auto& mid : sub->mids) wanted.push_back({{"feed", sub->feed}, {"mid", mid}});
      if (!wanted.empty()) update(*sub, wanted);
    }
    sub->later_mids = false;
  }
}

void Subscriptions::take_candidate(std::uint64_t sender, int mline, const std::string& candidate) {
  for (auto& [feed, s] : subs_) {
    if (s->handle != sender) continue;
    if (s->peer) {
      s->peer->add_candidate(mline, candidate);
    } else {
      pending_candidates_[sender].emplace_back(mline, candidate);
    }
  }
}

// A subscription the server offers again by itself (an update it had to put off).
void Subscriptions::take_offer(std::uint64_t sender, const std::string& sdp) {
  for (auto& [feed, s] : subs_) {
    if (s->handle == sender && s->peer) s->peer->answer_offer(sdp);
  }
}

void Subscriptions::drop_feed(const std::string& feed, bool left) {
  const auto it = subs_.find(feed);
  if (it == subs_.end()) {
    // Unpublished first, now gone from the room.
    const auto known = feed_users_.find(feed);
    if (left && known != feed_users_.end()) {
      const std::string user = known->second;
      feed_users_.erase(known);
      sinks_.with_listener([&](CallEvents& l) { l.on_remote_user_leave(user, 0); });
    }
    return;
  }
  auto sub = it->second;
  {
    const std::lock_guard guard(lock_);
    subs_.erase(it);
  }
  const std::string user = sub->user;
  if (sub->handle != 0) signalling_.detach(sub->handle);
  sub->peer.reset();
  if (sub->stream == Stream::sub) {
    // The share ended; its participant stays.
    sinks_.with_listener([&](CallEvents& l) { l.on_user_sub_stream_available(user, false); });
    return;
  }
  if (left) feed_users_.erase(feed);
  const bool still = std::any_of(subs_.begin(), subs_.end(), [&](const auto& e) {
    return e.second->user == user && e.second->stream == Stream::main;
  });
  if (still) return;
  sinks_.with_listener([&](CallEvents& l) {
    l.on_user_video_available(user, false);
    if (left) l.on_remote_user_leave(user, 0);
  });
}

void Subscriptions::drop_all() {
  std::map<std::string, std::shared_ptr<Subscription>> old;
  {
    const std::lock_guard guard(lock_);
    old.swap(subs_);
  }
  for (auto& [feed, s] : old) s->peer.reset();
  pending_candidates_.clear();
  feed_users_.clear();
  refused_feeds_.clear();
  own_feed_.clear();
  private_id_ = 0;
}

void Subscriptions::set_playout_volume(int volume) {
  playout_volume_ = volume;
  loop_.post([this] {
    for (auto& [feed, s] : subs_) {
      if (s->stream == Stream::main && s->peer) update_playout(*s);
    }
  });
}

void Subscriptions::speaker_changed(bool moved) {
  for (auto& [feed, s] : subs_) {
    if (s->stream != Stream::main || !s->peer) continue;
    if (moved) {
      std::unique_ptr<Playout> old;
      const std::lock_guard guard(s->playout_lock);
      old = std::move(s->playout);
    }
    update_playout(*s);
  }
}

// The speaker opens only while something is to be heard.
void Subscriptions::update_playout(Subscription& s) {
  const int volume = playout_volume_.load();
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
  auto made = std::make_unique<Playout>(volume, speaker_sink_());
  if (!made->playing()) return;
  const std::lock_guard guard(s.playout_lock);
  if (!s.playout) s.playout = std::move(made);
}

void Subscriptions::loudness(std::map<std::string, std::uint32_t>& loudest) {
  for (auto& [feed, s] : subs_) {
    auto& v = loudest[s->user];
    v = std::max(v, volume_of(s->peak.exchange(0)));
  }
}

void Subscriptions::statistics(Statistics& st) {
  for (auto& [feed, s] : subs_) {
    if (!s->peer) continue;
    st.down_loss = std::max(st.down_loss, s->peer->loss_pct.load());
    st.keyframe_requests += s->peer->keyframe_requests.load();
    s->peer->request_stats();
    st.remote.push_back({s->user, kbps_in_period(s->peer->rx_video_bytes.exchange(0)),
                         kbps_in_period(s->peer->rx_audio_bytes.exchange(0)),
                         fps_in_period(s->peer->rx_frames.exchange(0))});
  }
}

// GStreamer's threads.
void Subscriptions::picture(Subscription& s, const std::uint8_t* bgra, std::uint32_t w,
                            std::uint32_t h) {
  VideoFrame frame;
  frame.data = bgra;
  frame.length = std::size_t{w} * h * 4;
  frame.width = w;
  frame.height = h;
  sinks_.remote_picture(s.user, s.stream, frame, !s.first_video.exchange(true));
}

void Subscriptions::sound(Subscription& s, const std::int16_t* pcm, std::size_t n) {
  if (muted_.load()) return;
  const std::int32_t peak = peak_of(pcm, n);
  s.peak.store(std::max(s.peak.load(), peak));
  const bool first = peak > 0 && !s.first_audio.exchange(true);
  sinks_.remote_sound(s.user, AudioFrame{AudioFrame::pcm16, pcm, n * 2, 48000, 1}, first);
  const std::lock_guard playing(s.playout_lock);
  if (s.playout) s.playout->push(pcm, n);
}

}  // namespace native::call::webrtc::engine
