#pragma once
// The service's own Janus server: started as a child from the config templates here, on ports
// chosen free at start, with a secret of its own; classes get their VideoRoom through the API and
// participants a signed token.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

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
  std::optional<nlohmann::json> room_request(const nlohmann::json& body, std::string* error) const;
  bool wait_ready(std::string* error);

  Config config_;
  std::string folder_;
  std::string secret_;
  std::string feed_seed_;  // the Ed25519 private key of the feed ids
  int ws_port_ = 0;
  pid_t pid_ = -1;
  std::set<std::pair<std::string, std::string>> rooms_;
};

}  // namespace janus_child
