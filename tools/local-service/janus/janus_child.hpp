#pragma once
// The service's own Janus server: started as a child from the config templates here, on ports
// chosen free at start, with a secret of its own; classes get their VideoRoom through the API and
// each grant's connection a signed token of its own, which alone may publish its member's feeds.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "janus/event_inbox.hpp"
#include "janus/feed_guard.hpp"
#include "janus/feed_moderation.hpp"

namespace janus_child {

struct Config {
  std::string address = "127.0.0.1";  // where Janus listens and what it puts in its SDP
  std::string interface_name;         // ICE gathers only here when set
  std::string template_dir;           // the *.jcfg.in files
  int reclaim_seconds = 10;
  // Off only for clients that bring no token of this server (the studio's development join).
  bool token_auth = true;
};

// True when a `janus` program is on PATH.
bool installed();

class JanusServer {
 public:
  JanusServer();
  ~JanusServer();
  JanusServer(const JanusServer&) = delete;
  JanusServer& operator=(const JanusServer&) = delete;

  // Writes a private config folder, starts Janus and waits up to 15 s for its WebSocket.
  bool start(const Config& config, std::string* error);
  void stop();
  // Kills Janus at once (as a crash would) and starts a new one on the same port; the rooms
  // made so far are made again.
  bool restart(std::string* error);

  // A VideoRoom for one class; `pin` guards the join. True when it exists afterwards.
  bool create_room(const std::string& room, const std::string& pin, std::string* error);
  // Destroys the room: everyone in it is told so (the call ends as dismissed by the server).
  bool destroy_room(const std::string& room, std::string* error);
  // Whether the server holds the room; none when it could not be asked.
  std::optional<bool> room_exists(const std::string& room) const;
  // How many are in the room; none when it could not be asked (or there is no such room).
  std::optional<std::size_t> participants(const std::string& room) const;
  // A token for the VideoRoom plugin, valid `ttl_seconds` from now.
  std::string token(std::int64_t ttl_seconds = 24 * 3600) const;
  // The media token of `user`'s grants on realtime connection `connection` in `room`: the room
  // made (with `pin`) and guarded, the token one of the room's allowed tokens, and the feeds
  // "<user>.m" and ".s" of the room publishable only by a connection holding one of `user`'s.
  // Empty on failure.
  std::string grant(const std::string& room, const std::string& pin, const std::string& user,
                    const std::string& connection, std::string* error);
  // Publishers kicked for joining under a feed their grant does not hold, and stale holders
  // kicked for their member's newer connection.
  std::uint64_t refused_feeds() const { return refused_feeds_.load(); }
  std::uint64_t replaced_feeds() const { return replaced_feeds_.load(); }

  // `room` carries the call of class `session` (the key of its rights) from now on.
  void bind_class(const std::string& room, const std::string& session);
  // The class document's audio and video rights of `user` in class `session`: a withdrawn one
  // mutes that member's published sound or picture here, a given one lifts the mute.
  void set_media_rights(const std::string& session, const std::string& user, MediaRights rights);
  // The `moderate` requests the server took.
  std::uint64_t moderations() const { return moderations_.load(); }

  // The feed a participant publishes under in `room`, as "<feed id>/<display>": the id is its
  // media user id and stream ("m" camera and sound, "s" the screen share) as "<user>.<stream>",
  // the display this server's Ed25519 signature over room and id, so that receivers take a feed
  // for a participant only when the service assigned it. (Janus labels the data channels it
  // relays with the feed id and cuts labels at 63 bytes, so the signature cannot be in the id.)
  std::string feed_assignment(const std::string& room, const std::string& user, char stream) const;
  // The standard Base64 public key that checks those feed ids; made with the object, it outlives
  // restarts.
  std::string feed_key() const;

  std::string url() const;
  // Warnings and errors from the server's log, for a failing test's evidence.
  std::string log_problems() const;
  int ws_port() const { return ws_port_; }
  // The first and last UDP port of the server's media (a hundred, chosen by its WebSocket port).
  std::pair<int, int> rtp_ports() const;
  pid_t pid() const { return pid_; }

 private:
  bool launch(std::string* error);
  bool wait_ready(std::string* error);
  // One VideoRoom request over a session of the service's own; the plugin's answer.
  nlohmann::json room_request(const nlohmann::json& body, std::string* error) const;
  bool make_room(const std::string& room, const std::string& pin,
                 const std::vector<std::string>* allowed, std::string* error);
  bool guard_room(const std::string& room, std::string* error);
  bool check_allowed(const std::string& room, std::string* error);
  bool allow(const std::string& room, const std::string& token, std::string* error);
  void on_event(const nlohmann::json& event);
  void kick(const std::vector<FeedKick>& kicks, std::atomic<std::uint64_t>& count);
  void apply(const std::vector<Moderation>& moderations);

  Config config_;
  std::string folder_;
  std::string secret_;
  std::string feed_seed_;    // the Ed25519 private key of the feed ids
  std::string room_secret_;  // the service's own right over its rooms
  std::string events_password_;
  int ws_port_ = 0;
  pid_t pid_ = -1;
  std::set<std::pair<std::string, std::string>> rooms_;

  // Grants and feed holders: the credentials route and the event thread both reach them.
  std::mutex guard_lock_;
  FeedGuard guard_;
  std::set<std::string> guarded_rooms_;
  std::map<std::string, std::vector<std::string>> allowed_;  // tokens by room, for restarts
  // By room, user and realtime connection; a member's connections oldest first.
  std::map<std::tuple<std::string, std::string, std::string>, std::string> tokens_;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> connections_;
  std::atomic<std::uint64_t> refused_feeds_{0};
  std::atomic<std::uint64_t> replaced_feeds_{0};
  FeedModeration moderation_;  // under guard_lock_ too
  std::atomic<std::uint64_t> moderations_{0};
  EventInbox inbox_;
};

}  // namespace janus_child
