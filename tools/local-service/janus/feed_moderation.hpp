#pragma once
// Which published sound and pictures of a member the server mutes for the class: the class
// document's audio and video rights, applied to the streams of the member's "<member>.m" feed
// with the VideoRoom's `moderate`, so that a client that keeps sending after a withdrawal is
// still not heard or seen. The rights are the class's (its session), the streams a room's; a
// class may move to another room. Not thread-safe: its owner serialises the calls.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace janus_child {

struct MediaRights {
  bool audio = true;
  bool video = true;
  bool operator==(const MediaRights&) const = default;
};

// One stream of a publisher as the server reports it: its mid and "audio", "video" or "data".
struct PublishedStream {
  std::string mid;
  std::string type;
};

// One `moderate` request: mute (or unmute) the stream `mid` of `feed` in `room`.
struct Moderation {
  std::string room;
  std::string feed;
  std::string mid;
  bool mute = false;
  bool operator==(const Moderation&) const = default;
};

class FeedModeration {
 public:
  static constexpr std::size_t kMaxEntries = 10'000;

  // `room` carries the call of class `session` from now on: the feeds it holds follow the rights
  // of that class.
  std::vector<Moderation> bind(const std::string& room, const std::string& session);
  // The rights of `user` in class `session` from now on: what changes for its published streams.
  std::vector<Moderation> set_rights(const std::string& session, const std::string& user,
                                     MediaRights rights);
  // `feed` in `room` publishes `streams` (all of them) now: the mutes its member's rights ask for.
  // A stream the server reports afresh starts unmuted, so every withdrawn one is asked again.
  std::vector<Moderation> published(const std::string& room, const std::string& feed,
                                    std::vector<PublishedStream> streams);
  // The feed stopped publishing or left.
  void unpublished(const std::string& room, const std::string& feed);
  // The server restarted: nobody publishes anything.
  void forget_feeds() { feeds_.clear(); }

 private:
  MediaRights rights_in(const std::string& room, const std::string& user) const;
  // The moderations of one feed's streams under `rights`; only the mutes unless `both`.
  static void moderate(const std::string& room, const std::string& feed,
                       const std::vector<PublishedStream>& streams, MediaRights rights, bool both,
                       std::vector<Moderation>& out);

  std::map<std::string, std::string> session_of_room_;
  std::map<std::pair<std::string, std::string>, MediaRights> rights_;  // by session and user
  std::map<std::pair<std::string, std::string>, std::vector<PublishedStream>> feeds_;  // room, feed
};

// "<user>" of a camera feed "<user>.m"; empty for any other feed.
std::string camera_feed_user(const std::string& feed);

}  // namespace janus_child
