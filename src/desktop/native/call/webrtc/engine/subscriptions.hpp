#pragma once
// One subscription per remote feed: who the feed belongs to (only what the service assigned,
// when it gave a key), the peer that receives its picture, sound and room messages, streams the
// feed gains later, and the speaker's playout of its sound. Loop thread, but for the media
// callbacks and the volume and mute switches.
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
#include "desktop/native/call/webrtc/feed_identity.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"

namespace native::call::webrtc::engine {

struct Subscription;

class Subscriptions {
 public:
  // `speaker_sink`: the chosen speaker's new sink, null for the default one.
  Subscriptions(EventLoop& loop, Signalling& signalling, CallSinks& sinks,
                const EnterParams& params, std::uint32_t jitter_ms,
                std::function<GstElement*()> speaker_sink);
  ~Subscriptions();

  // Our own publication in the room, whose feed is never subscribed.
  void joined_as(std::string own_feed, std::uint64_t private_id);
  // The room's publishers, as a join answer or an event lists them; `share_feed` is ours.
  void publishers(const std::vector<RoomPublisher>& list, const std::string& share_feed);
  // An event's notices: a participant joining, a feed unpublished, a participant leaving.
  void notices(const RoomEvent& event);
  // The server's messages for a subscription's handle.
  void take_candidate(std::uint64_t sender, int mline, const std::string& candidate);
  void take_offer(std::uint64_t sender, const std::string& sdp);
  // The server's side is gone: every subscription ends, the participants stay as known.
  void drop_all();

  // The speaker: the volume (any thread), and a move to another speaker (`moved`) or a
  // second try of the playouts that could not start.
  void set_playout_volume(int volume);
  void mute_all(bool mute) { muted_ = mute; }
  void speaker_changed(bool moved);

  // The loudest sound of each participant since the last reading.
  void loudness(std::map<std::string, std::uint32_t>& loudest);
  // Each subscription's figures since the last reading, into `st`.
  void statistics(Statistics& st);

 private:
  std::optional<FeedOwner> owner_of(const std::string& feed, const std::string& display);
  void subscribe(const std::string& feed, const std::string& user, bool video, Stream stream);
  void add_feed_media(Subscription& s, const std::vector<std::string>& mids, bool video);
  void update(Subscription& s, const Json& wanted, int tries = 0);
  void on_offer(const std::weak_ptr<Subscription>& weak, const JanusMessage& m);
  void on_answered(std::uint64_t handle);
  void drop_feed(const std::string& feed, bool left);
  void update_playout(Subscription& s);
  void picture(Subscription& s, const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h);
  void sound(Subscription& s, const std::int16_t* pcm, std::size_t n);

  EventLoop& loop_;
  Signalling& signalling_;
  CallSinks& sinks_;
  const EnterParams& params_;
  const std::uint32_t jitter_ms_;
  const std::function<GstElement*()> speaker_sink_;

  std::atomic<int> playout_volume_{100};
  std::atomic<bool> muted_{false};

  // Changed on the loop under `lock_`.
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<Subscription>> subs_;

  // Loop thread.
  std::string own_feed_;
  std::uint64_t private_id_ = 0;
  std::map<std::uint64_t, std::vector<std::pair<int, std::string>>> pending_candidates_;
  std::map<std::string, std::string> feed_users_;  // feed → participant, as the server names it
  std::set<std::string> refused_feeds_;            // "<id>/<display>" recorded already
};

}  // namespace native::call::webrtc::engine
