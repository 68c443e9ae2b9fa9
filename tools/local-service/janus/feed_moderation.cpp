/*
 * Works out which `moderate` requests the server needs so that each camera feed's mutes match its
 * member's rights. Three maps carry the state: which class a room serves, the rights per class and
 * user, and the streams per room and feed. A change to one of them is joined with the other two,
 * and the resulting requests are returned for the caller to send; nothing here talks to the
 * server.
 */
#include "janus/feed_moderation.hpp"

namespace janus_child {

// "ann.m" gives "ann"; ".m" alone is too short and gives an empty name, which `published` takes as
// not a camera feed.
std::string camera_feed_user(const std::string& feed) {
  if (feed.size() < 3 || !feed.ends_with(".m")) return {};
  return feed.substr(0, feed.size() - 2);
}

// A room without a class, or a user without an entry, gets the default: both rights granted.
MediaRights FeedModeration::rights_in(const std::string& room, const std::string& user) const {
  const auto session = session_of_room_.find(room);
  if (session == session_of_room_.end()) return {};
  const auto found = rights_.find({session->second, user});
  return found == rights_.end() ? MediaRights{} : found->second;
}

void FeedModeration::moderate(const std::string& room, const std::string& feed,
                              const std::vector<PublishedStream>& streams, MediaRights rights,
                              bool both, std::vector<Moderation>& out) {
  for (const PublishedStream& s : streams) {
    bool allowed = true;
    if (s.type == "audio") {
      allowed = rights.audio;
    } else if (s.type == "video") {
      allowed = rights.video;
    } else {
      continue;  // the room messages' channel is no right's
    }
    if (!allowed || both) out.push_back({room, feed, s.mid, !allowed});
  }
}

std::vector<Moderation> FeedModeration::bind(const std::string& room, const std::string& session) {
  std::vector<Moderation> out;
  // The lookup inserts an empty session for a new room, and that emptiness is what marks the first
  // class below.
  auto& bound = session_of_room_[room];
  if (bound == session) return out;
  const bool first = bound.empty();
  bound = session;
  if (session_of_room_.size() > kMaxEntries) session_of_room_.clear();
  // Feeds already there follow the new class's rights; a room's first class finds them unmuted.
  for (const auto& [key, streams] : feeds_) {
    if (key.first != room) continue;
    const std::string user = camera_feed_user(key.second);
    moderate(room, key.second, streams, rights_in(room, user), !first, out);
  }
  return out;
}

std::vector<Moderation> FeedModeration::set_rights(const std::string& session,
                                                   const std::string& user, MediaRights rights) {
  std::vector<Moderation> out;
  const auto [entry, fresh] = rights_.try_emplace({session, user}, MediaRights{});
  // A copy, because `clear` below would invalidate `entry`.
  const MediaRights before = entry->second;
  if (before == rights) return out;
  entry->second = rights;
  if (fresh && rights_.size() > kMaxEntries) {
    rights_.clear();
    rights_[{session, user}] = rights;
  }
  // Here the fields are flags: going from {true, true} to {true, false} gives {false, true}, so
  // only video streams are touched.
  const MediaRights changed{before.audio != rights.audio, before.video != rights.video};
  for (const auto& [key, streams] : feeds_) {
    const auto bound = session_of_room_.find(key.first);
    if (bound == session_of_room_.end() || bound->second != session ||
        camera_feed_user(key.second) != user)
      continue;
    for (const PublishedStream& s : streams) {
      if ((s.type == "audio" && changed.audio) || (s.type == "video" && changed.video))
        out.push_back(
            {key.first, key.second, s.mid, s.type == "audio" ? !rights.audio : !rights.video});
    }
  }
  return out;
}

std::vector<Moderation> FeedModeration::published(const std::string& room, const std::string& feed,
                                                  std::vector<PublishedStream> streams) {
  std::vector<Moderation> out;
  const std::string user = camera_feed_user(feed);
  if (user.empty()) return out;
  // Must come before the move below, which empties `streams`.
  moderate(room, feed, streams, rights_in(room, user), false, out);
  if (feeds_.size() >= kMaxEntries) feeds_.clear();
  feeds_[{room, feed}] = std::move(streams);
  return out;
}

void FeedModeration::unpublished(const std::string& room, const std::string& feed) {
  feeds_.erase({room, feed});
}

}  // namespace janus_child
