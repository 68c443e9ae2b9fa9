/*
 * Runs a janus server as a child process and manages its VideoRoom rooms. `start` fills the config
 * templates into a private folder, forks the server and waits for its WebSocket; after that every
 * room operation goes through `room_request`, which opens a short session of its own. In the other
 * direction the server's events reach `on_event`, which updates the feed guard and the moderation
 * state and answers with kicks and mutes. That state is shared between threads under
 * `guard_lock_`, which is released before a request is sent. `restart` keeps secrets, port and
 * folder, while `stop` drops them all but the feed key.
 */
#include "janus/janus_child.hpp"

#include "crypto/crypto.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace janus_child {
namespace {

using Json = nlohmann::json;

using local_service::crypto::base64;
using local_service::crypto::base64url;
using local_service::crypto::random_bytes;
using local_service::crypto::random_hex;

// Binding to port 0 lets the kernel choose a free port, which is read back before the socket is
// closed. Answers 0 on failure, and `start` gives up on that.
int free_port(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = 0;
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ::close(fd);
  return port;
}

// The caller owns the returned descriptor; -1 means no connection. The 5 s limits apply to each
// single send and receive, so a server that accepts but stays silent cannot hold a caller for
// ever.
int connect_to(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// `send` may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
// by the peer into an error return; without it SIGPIPE would by default end the whole service.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// False on a closed connection, an error or a timeout; `out` then has its full size but holds only
// part of the data. Asking for 0 bytes succeeds without touching the socket, which empty frames
// rely on.
bool read_exact(int fd, std::string& out, std::size_t n) {
  out.resize(n);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::recv(fd, out.data() + done, n - done, 0);
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

// Just enough of a WebSocket client for the service's few API requests.
class ApiSocket {
 public:
  // A failed connection or handshake leaves `fd_` at -1, so callers must ask `ok()` before the
  // first request.
  ApiSocket(const std::string& address, int port) : fd_(connect_to(address, port)) {
    if (fd_ < 0) return;
    const std::string hello = "GET / HTTP/1.1\r\nHost: " + address + ":" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: cGVsdWNsYXNzLXNlcnZpY2U=\r\n"
                              "Sec-WebSocket-Version: 13\r\n"
                              "Sec-WebSocket-Protocol: janus-protocol\r\n\r\n";
    if (!write_all(fd_, hello)) {
      close();
      return;
    }
    std::string head;
    char c = 0;
    // Read one byte at a time so that nothing after the blank line is taken: those bytes would
    // belong to the first WebSocket frame, and there is no buffer to hand them on. The 8192 limit
    // ends an endless header.
    while (head.size() < 8192 && ::recv(fd_, &c, 1, 0) == 1) {
      head.push_back(c);
      if (head.ends_with("\r\n\r\n")) break;
    }
    // 101 is the HTTP status for an accepted protocol switch; any other answer means there is no
    // WebSocket.
    if (head.find(" 101 ") == std::string::npos) close();
  }
  ~ApiSocket() { close(); }
  bool ok() const { return fd_ >= 0; }

  // Sends one request and answers the reply to its transaction (acks skipped).
  Json request(Json body) {
    static std::atomic<int> counter = 0;  // the routes and the event thread both ask
    // The number is unique within the process, so a reply can be matched to its request and server
    // messages that carry another transaction, or none, are passed over.
    const std::string transaction = "svc" + std::to_string(++counter);
    body["transaction"] = transaction;
    if (!send_text(body.dump())) return Json();
    // The limit keeps a stream of unrelated messages from holding the caller; after 100 frames
    // without the reply the result is null, as after a failed send or read.
    for (int frames = 0; frames < 100; ++frames) {
      std::string text;
      if (!read_text(text)) return Json();
      // With exceptions switched off, malformed text yields a discarded value, which the next line
      // skips.
      Json reply = Json::parse(text, nullptr, false);
      if (reply.is_discarded() || reply.value("transaction", "") != transaction) continue;
      if (reply.value("janus", "") == "ack") continue;
      return reply;
    }
    return Json();
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Builds one complete text frame: 0x81 is the final-fragment bit plus the text opcode, and 0x80
  // in the length byte says the payload is masked, as the protocol demands of clients. A payload
  // of 100 bytes has the length byte 0xE4; one of 300 has 0xFE followed by 0x01 0x2C. From 65536
  // bytes on it is refused.
  bool send_text(const std::string& payload) {
    std::string frame;
    frame.push_back(static_cast<char>(0x81));
    const std::size_t n = payload.size();
    if (n < 126) {
      frame.push_back(static_cast<char>(0x80 | n));
    } else if (n < 65536) {
      frame.push_back(static_cast<char>(0x80 | 126));
      frame.push_back(static_cast<char>(n >> 8));
      frame.push_back(static_cast<char>(n & 0xff));
    } else {
      return false;
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < n; ++i)
      frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return write_all(fd_, frame);
  }
  // Returns the payload of the next text frame. Frames with other opcodes, such as pings, are read
  // in full and dropped to stay aligned with the stream; a close frame ends the reading.
  bool read_text(std::string& out) {
    for (;;) {
      std::string h;
      if (!read_exact(fd_, h, 2)) return false;
      const int opcode = h[0] & 0x0f;
      std::uint64_t n = static_cast<unsigned char>(h[1]) & 0x7f;
      std::string ext;
      // A 7-bit length of 126 announces a 16-bit length and 127 a 64-bit one, both high byte
      // first: 0x01 0x2C is 300. The casts to unsigned char keep bytes from 0x80 up from being
      // sign-extended.
      if (n == 126) {
        if (!read_exact(fd_, ext, 2)) return false;
        n = (std::uint64_t{static_cast<unsigned char>(ext[0])} << 8) |
            static_cast<unsigned char>(ext[1]);
      } else if (n == 127) {
        if (!read_exact(fd_, ext, 8)) return false;
        n = 0;
        for (const char b : ext) n = (n << 8) | static_cast<unsigned char>(b);
      }
      // Checked before `read_exact` sizes its buffer, so an announced length above 16 MiB
      // allocates nothing.
      if (n > (1U << 24)) return false;
      if (!read_exact(fd_, out, static_cast<std::size_t>(n))) return false;
      if (opcode == 1) return true;
      if (opcode == 8) return false;
    }
  }
  int fd_ = -1;
};

// Replaces each "@KEY@" by its value, one key after the other. The search goes on behind the
// inserted value, so a value that contains its own mark does not loop for ever.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    const std::string mark = "@" + key + "@";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

// The streams of a publisher event: those with a mid and a type.
std::vector<PublishedStream> published_streams(const Json& streams) {
  std::vector<PublishedStream> out;
  for (const Json& s : streams) {
    if (!s.is_object() || !s.contains("mid") || !s["mid"].is_string() || !s.contains("type") ||
        !s["type"].is_string())
      continue;
    out.push_back({s["mid"].get<std::string>(), s["type"].get<std::string>()});
  }
  return out;
}

}  // namespace

// Looks through PATH as `execlp` will in `launch`, without starting anything. Empty PATH entries
// are skipped.
bool installed() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/janus").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The seed is drawn once per object, so `feed_key` and the assignments signed with it stay valid
// across `stop`, `start` and `restart`.
JanusServer::JanusServer() : feed_seed_(random_bytes(32)) {}

JanusServer::~JanusServer() {
  stop();
}

// On failure the folder, and a process that was launched but did not become ready, stay until the
// next `stop`, which the destructor and a new `start` both call. The log named in an error can
// thus still be read.
bool JanusServer::start(const Config& config, std::string* error) {
  stop();
  config_ = config;
  // A new secret with every start: tokens signed before it no longer verify. `restart` keeps the
  // secret, and the tokens with it.
  secret_ = random_hex(24);
  // A writable array, because `mkdtemp` replaces the X's in place with the name it made.
  char folder[] = "/tmp/pelu-janus-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    if (error != nullptr) *error = "cannot make the Janus config folder";
    return false;
  }
  folder_ = folder;
  ::chmod(folder_.c_str(), 0700);  // it holds the token secret
  room_secret_ = random_hex(16);
  events_password_ = random_hex(16);
  // Chosen before the templates are filled, because the port goes into the config and `rtp_ports`
  // derives its range from it.
  ws_port_ = free_port(config_.address);
  if (ws_port_ == 0) {
    if (error != nullptr) *error = "no free port on " + config_.address;
    return false;
  }
  // The server tells us of every handle and publisher, so the feeds' holders can be checked.
  const bool events =
      config_.token_auth && inbox_.start(config_.address, events_password_,
                                         [this](const Json& event) { on_event(event); });
  const auto [rtp_min, rtp_max] = rtp_ports();
  // The inbox was started first, since its address is written into the config and janus may send
  // events as soon as it runs. If it is off or failed to start, EVENTS is "false" and the server
  // still runs. ENFORCE is either a whole config line or nothing, so without an interface name no
  // restriction is written.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"ADDRESS", config_.address},
      {"SECRET", secret_},
      {"TOKEN_AUTH", config_.token_auth ? "true" : "false"},
      {"RECLAIM", std::to_string(config_.reclaim_seconds)},
      {"RTP_MIN", std::to_string(rtp_min)},
      {"RTP_MAX", std::to_string(rtp_max)},
      {"WS_PORT", std::to_string(ws_port_)},
      {"EVENTS", events ? "true" : "false"},
      {"EVENTS_URL", inbox_.url()},
      {"EVENTS_USER", inbox_.user()},
      {"EVENTS_PASSWORD", events_password_},
      {"ENFORCE", config_.interface_name.empty()
                      ? std::string()
                      : "ice_enforce_list = \"" + config_.interface_name + "\""},
  };
  for (const char* name : {"janus.jcfg", "janus.transport.websockets.jcfg",
                           "janus.plugin.videoroom.jcfg", "janus.eventhandler.sampleevh.jcfg"}) {
    std::ifstream in(config_.template_dir + "/" + name + ".in");
    if (!in) {
      if (error != nullptr) *error = std::string("missing Janus template ") + name;
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream out(folder_ + "/" + name);
    out << fill(text.str(), values);
  }
  return launch(error) && wait_ready(error);
}

// Only starts the process; whether it came up is for `wait_ready` to find out. A failed `execlp`
// shows there as a child that exited with 127.
bool JanusServer::launch(std::string* error) {
  const std::string log = folder_ + "/janus.log";
  const pid_t child = ::fork();
  if (child < 0) {
    if (error != nullptr) *error = "cannot start janus";
    return false;
  }
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the one who started it
    // A signal mask survives exec. Were SIGTERM blocked in the calling thread, janus would inherit
    // that and not react to the SIGTERM of `stop`.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Opened for appending, so the output of a server started by `restart` follows that of the one
    // before it.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    const std::string conf = folder_ + "/janus.jcfg";
    ::execlp("janus", "janus", "-F", folder_.c_str(), "-C", conf.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = child;
  return true;
}

bool JanusServer::wait_ready(std::string* error) {
  // A loaded machine (a sanitizer suite beside fourteen others) has taken over 15 s to start it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Notices a server that died at once instead of waiting out the deadline. The call also reaps
    // the child, so `pid_` is reset: the number may be reused, and `stop` must not signal a
    // foreign process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (error != nullptr) *error = "janus exited at start; see " + folder_ + "/janus.log";
      return false;
    }
    // An accepted TCP connection counts as ready; no WebSocket handshake is made here.
    const int fd = connect_to(config_.address, ws_port_);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling a starting server
  }
  if (error != nullptr) *error = "janus did not open its WebSocket within 40 s";
  return false;
}

// Also fine when nothing was started or a start failed half-way: each part is cleaned up only if
// it is there.
void JanusServer::stop() {
  // Before the lock is taken, because `on_event` takes the same lock, and before the state is
  // cleared, so that late events do not fill it again.
  inbox_.stop();
  {
    const std::lock_guard lock(guard_lock_);
    guard_ = FeedGuard();
    moderation_ = FeedModeration();
    guarded_rooms_.clear();
    allowed_.clear();
    tokens_.clear();
    connections_.clear();
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // 0 means the child is still running. It gets 5 s to end after SIGTERM, then SIGKILL; the
    // blocking `waitpid` after that leaves no zombie.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  if (!folder_.empty()) {
    // With an error code, a folder that cannot be removed is ignored instead of throwing, which
    // matters because the destructor runs this.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
  rooms_.clear();
}

// Replaces the process but reuses folder, config, port and secrets, so the URL and the tokens
// already handed out keep working. The new server knows no rooms, so they are made again from
// `rooms_`.
bool JanusServer::restart(std::string* error) {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (!launch(error) || !wait_ready(error)) return false;
  // Guarded rooms come back with their allowed tokens and their check on, and stay guarded
  // meanwhile, so nobody slips in while the members come back.
  std::set<std::string> guarded;
  std::map<std::string, std::vector<std::string>> allowed;
  {
    // Handles and publications ended with the old process. The guarded rooms and their tokens are
    // copied, so the lock is not held during the requests below.
    const std::lock_guard lock(guard_lock_);
    guard_.forget_holders();
    moderation_.forget_feeds();
    guarded = guarded_rooms_;
    allowed = allowed_;
  }
  // Emptied before the loop, because `make_room` returns at once for a room still listed and would
  // create nothing on the new server. Each success puts its room back.
  const auto rooms = std::exchange(rooms_, {});
  for (const auto& [room, pin] : rooms) {
    const bool guard = guarded.contains(room);
    // The null pointer leaves the allowed list out of the request for an unguarded room, while a
    // guarded room without tokens gets an empty one.
    if (!make_room(room, pin, guard ? &allowed[room] : nullptr, error)) return false;
    // Asked directly, since `guard_room` would find the room in `guarded_rooms_` and return
    // without telling the new server.
    if (guard && !check_allowed(room, error)) return false;
  }
  return true;
}

// Every request runs on a connection of its own: create a session, attach to the VideoRoom plugin,
// send the body, destroy the session. What comes back is the plugin's own data, and that may be a
// refusal: callers must check "videoroom" or "error_code" themselves. `guard_lock_` is not taken
// here, and callers should not hold it, as each step waits for the network.
Json JanusServer::room_request(const Json& body, std::string* error) const {
  const auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return Json();
  };
  ApiSocket api(config_.address, ws_port_);
  if (!api.ok()) return fail("cannot reach janus");
  // Five minutes is ample for the few requests of one session; the token is not kept.
  const std::string tok = token(300);
  const Json session = api.request({{"janus", "create"}, {"token", tok}});
  if (session.value("janus", "") != "success") return fail("janus refused a session");
  const auto sid = session["data"].value("id", std::uint64_t{0});
  const Json handle = api.request({{"janus", "attach"},
                                   {"plugin", "janus.plugin.videoroom"},
                                   {"session_id", sid},
                                   {"token", tok}});
  if (handle.value("janus", "") != "success") return fail("janus refused the VideoRoom plugin");
  const auto hid = handle["data"].value("id", std::uint64_t{0});
  const Json made = api.request({{"janus", "message"},
                                 {"session_id", sid},
                                 {"handle_id", hid},
                                 {"token", tok},
                                 {"body", body}});
  // Ends the session on the server, its handle included. The reply does not matter, as the answer
  // is already in `made`.
  api.request({{"janus", "destroy"}, {"session_id", sid}, {"token", tok}});
  const Json data = made.contains("plugindata") ? made["plugindata"].value("data", Json::object())
                                                : Json::object();
  if (data.empty()) return fail("janus did not answer");
  return data;
}

bool JanusServer::create_room(const std::string& room, const std::string& pin, std::string* error) {
  return make_room(room, pin, nullptr, error);
}

// `allowed` has three cases: null creates an open room, an empty list one that nobody can join
// yet, a filled list one for those tokens. A room already made with the same pin is not asked for
// again.
bool JanusServer::make_room(const std::string& room, const std::string& pin,
                            const std::vector<std::string>* allowed, std::string* error) {
  if (rooms_.contains({room, pin})) return true;
  Json body = {{"request", "create"},   {"room", room},         {"permanent", false},
               {"publishers", 6},       {"audiocodec", "opus"}, {"videocodec", "vp8"},
               {"bitrate", 800000},     {"fir_freq", 10},       {"notify_joining", true},
               {"secret", room_secret_}};
  if (!pin.empty()) body["pin"] = pin;
  if (allowed != nullptr) body["allowed"] = *allowed;
  const Json data = room_request(body, error);
  if (data.empty()) return false;
  // 427: the room exists already.
  if (data.value("videoroom", "") != "created" && data.value("error_code", 0) != 427) {
    if (error != nullptr)
      *error = "janus did not create the room: " + data.value("error", std::string("no answer"));
    return false;
  }
  // Also reached on 427, so a room that the server already had is remembered and comes back after
  // a restart.
  rooms_.insert({room, pin});
  return true;
}

bool JanusServer::destroy_room(const std::string& room, std::string* error) {
  const Json data =
      room_request({{"request", "destroy"}, {"secret", room_secret_}, {"room", room}}, error);
  if (data.empty()) return false;
  // 426: there is no such room (any more).
  if (data.value("videoroom", "") != "destroyed" && data.value("error_code", 0) != 426) {
    if (error != nullptr)
      *error = "janus did not destroy the room: " + data.value("error", std::string("no answer"));
    return false;
  }
  // Rooms are kept as pairs with their pin; each pair of this name goes, or `restart` would bring
  // the room back.
  std::erase_if(rooms_, [&](const auto& made) { return made.first == room; });
  return true;
}

// No answer gives nullopt, to be kept apart from 0, which means a room that is there but empty.
std::optional<std::size_t> JanusServer::participants(const std::string& room) const {
  const Json data = room_request({{"request", "listparticipants"}, {"room", room}}, nullptr);
  if (data.empty() || !data["participants"].is_array()) return std::nullopt;
  return data["participants"].size();
}

// Nullopt means that the server could not be asked, not that the room is missing.
std::optional<bool> JanusServer::room_exists(const std::string& room) const {
  const Json data = room_request({{"request", "exists"}, {"room", room}}, nullptr);
  if (data.empty() || !data.contains("exists")) return std::nullopt;
  return data.value("exists", false);
}

// From now on only an allowed token joins the room.
bool JanusServer::guard_room(const std::string& room, std::string* error) {
  {
    // The lock covers only the lookup, not the request. Two callers may therefore both switch the
    // check on, which ends in the same state.
    const std::lock_guard lock(guard_lock_);
    if (guarded_rooms_.contains(room)) return true;
  }
  if (!check_allowed(room, error)) return false;
  const std::lock_guard lock(guard_lock_);
  // Recorded only after the server confirmed the check. From here on `on_event` heeds the room's
  // events, which it ignores for unguarded rooms.
  guarded_rooms_.insert(room);
  return true;
}

// Switches on the server's check of joins against the room's allowed list. It sends the request
// every time; `guard_room` is the one that remembers.
bool JanusServer::check_allowed(const std::string& room, std::string* error) {
  const Json data = room_request(
      {{"request", "allowed"}, {"secret", room_secret_}, {"room", room}, {"action", "enable"}},
      error);
  if (data.value("videoroom", "") != "success") {
    if (error != nullptr && !data.empty()) *error = "janus did not guard the room";
    return false;
  }
  return true;
}

// Adds one token to the list on the server only; `grant` keeps the matching copy in `allowed_`
// that `restart` needs.
bool JanusServer::allow(const std::string& room, const std::string& token, std::string* error) {
  const Json data = room_request({{"request", "allowed"},
                                  {"secret", room_secret_},
                                  {"room", room},
                                  {"action", "add"},
                                  {"allowed", Json::array({token})}},
                                 error);
  if (data.value("videoroom", "") != "success") {
    if (error != nullptr && !data.empty()) *error = "janus did not allow the token";
    return false;
  }
  return true;
}

// Gives a connection the token it joins with, or an empty string on failure. With token checks on,
// the room is made and guarded, a token is signed for this connection alone, allowed on the server
// and then recorded. Asking again for the same room, user and connection returns the same token,
// so repeated requests do not use up the member's places.
std::string JanusServer::grant(const std::string& room, const std::string& pin,
                               const std::string& user, const std::string& connection,
                               std::string* error) {
  if (!config_.token_auth) {  // nothing to check a join against
    if (!create_room(room, pin, error)) return {};
    return token(12 * 3600);
  }
  // Made guarded at once where it is new: an empty allowed list lets nobody in.
  const std::vector<std::string> none;
  if (!make_room(room, pin, &none, error)) return {};
  if (!guard_room(room, error)) return {};
  {
    const std::lock_guard lock(guard_lock_);
    const auto known = tokens_.find({room, user, connection});
    if (known != tokens_.end()) return known->second;
  }
  // A signed token of its own: the extra field makes it unique, the server ignores it.
  const std::string data =
      std::to_string(static_cast<std::int64_t>(std::time(nullptr)) + 12 * 3600) +
      ",janus,janus.plugin.videoroom,g" + random_hex(12);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Signs the text up to the colon with the secret the server has in its config, in the layout
  // that `token` uses. At time 1700000000 the text starts with 1700043200, twelve hours later, and
  // altering it or the extra field breaks the signature.
  HMAC(EVP_sha1(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &size);
  const std::string made = data + ":" + base64({reinterpret_cast<const char*>(digest), size});
  // Allowed before it is recorded or returned, so no caller gets a token that the server would
  // still turn away. The lock is free during this request, which is why `emplace` below must check
  // again.
  if (!allow(room, made, error)) return {};
  std::string dropped;
  {
    const std::lock_guard lock(guard_lock_);
    const auto [entry, fresh] = tokens_.emplace(std::make_tuple(room, user, connection), made);
    if (!fresh) return entry->second;  // another request for the same connection came first
    allowed_[room].push_back(made);
    // The guard learns the mark before the client has the token, so it is known by the time the
    // join event arrives.
    guard_.granted(room, user, connection_mark(made));
    // A member's oldest connection goes once it has more than the guard keeps marks for.
    auto& order = connections_[{room, user}];
    order.push_back(connection);
    // One connection is added at a time, so removing one is enough. `tokens_` and `connections_`
    // change together under the lock, so the oldest entry is certain to be found. The token leaves
    // `allowed_` too, otherwise a restart would allow it again.
    if (order.size() > FeedGuard::kMarksPerMember) {
      const auto oldest = tokens_.find({room, user, order.front()});
      dropped = oldest->second;
      tokens_.erase(oldest);
      order.erase(order.begin());
      std::erase(allowed_[room], dropped);
    }
  }
  // Sent after the lock is released; `dropped` is a copy, as its map entry is gone. The outcome is
  // not checked, and the new token is valid either way.
  if (!dropped.empty()) {
    room_request({{"request", "allowed"},
                  {"secret", room_secret_},
                  {"room", room},
                  {"action", "remove"},
                  {"allowed", Json::array({dropped})}},
                 nullptr);
  }
  return made;
}

// The server names in each event the token its request carried: the session's for a handle,
// the join's (one of the room's allowed tokens) for a publisher.
void JanusServer::on_event(const Json& event) {
  // Decides under the lock what an event calls for, then sends the requests. Type 2 events report
  // handles being attached or detached, type 64 events come from a plugin; others change nothing.
  if (!event.is_object() || !event.contains("event") || !event["event"].is_object()) return;
  const Json& body = event["event"];
  const auto session = event.value("session_id", std::uint64_t{0});
  const int type = event.value("type", 0);
  // Only the mark derived from a token goes to the guard, not the token itself. An event without a
  // token gives an empty mark.
  const auto mark_of = [](const Json& where) {
    const std::string token = where.value("token", std::string());
    return token.empty() ? std::string() : connection_mark(token);
  };
  std::vector<FeedKick> joins;  // a stranger's, or an older connection of a member's
  std::vector<FeedKick> replaced;
  std::vector<FeedKick> strangers;
  std::vector<Moderation> moderations;
  {
    // Ends with this block: the kicks and mutes below wait for the server, and holding the lock
    // meanwhile would stall `grant` and the rights changes.
    const std::lock_guard lock(guard_lock_);
    const auto handle = event.value("handle_id", std::uint64_t{0});
    if (type == 2 && body.value("name", "") == "attached") {
      replaced = guard_.attached(mark_of(body), session, handle);
    } else if (type == 2 && body.value("name", "") == "detached") {
      guard_.detached(session, handle);
    } else if (type == 64 && body.value("plugin", "") == "janus.plugin.videoroom" &&
               body.contains("data") && body["data"].is_object()) {
      const Json& data = body["data"];
      const Json& room = data.contains("room") ? data["room"] : Json();
      const Json& id = data.contains("id") ? data["id"] : Json();
      // Leaves before anything has been collected, so nothing is lost by skipping the requests
      // below. Numeric room or feed ids are passed over, as the maps use strings.
      if (!room.is_string() || !id.is_string() || !guarded_rooms_.contains(room.get<std::string>()))
        return;
      const std::string what = data.value("event", "");
      if (what == "joined") joins = guard_.joined(room, id, mark_of(data), session, handle);
      // The feed's streams are forgotten, so a later change of rights asks for no mutes on
      // something no longer sent.
      if (what == "unpublished" || what == "leaving") {
        moderation_.unpublished(room, id);
      } else if ((what == "published" || what == "updated") && data.contains("streams") &&
                 data["streams"].is_array()) {
        // A publisher that starts its devices after joining adds their streams by renegotiating:
        // the server reports them in an "updated" event, all streams listed as in "published".
        moderations = moderation_.published(room, id, published_streams(data["streams"]));
      }
    }
  }
  // `joined` can return both kinds; they are split because successful kicks are counted apart, as
  // refused strangers or as replaced connections.
  for (const FeedKick& k : joins) (k.replaced ? replaced : strangers).push_back(k);
  kick(strangers, refused_feeds_);
  kick(replaced, replaced_feeds_);
  apply(moderations);
}

// The requests are worked out under the lock and sent after it, as in `set_media_rights`. Binding
// a room again to the class it already has sends nothing.
void JanusServer::bind_class(const std::string& room, const std::string& session) {
  std::vector<Moderation> moderations;
  {
    const std::lock_guard lock(guard_lock_);
    moderations = moderation_.bind(room, session);
  }
  apply(moderations);
}

// May be called before the member publishes: the rights are kept, and the mutes follow from the
// "published" event.
void JanusServer::set_media_rights(const std::string& session, const std::string& user,
                                   MediaRights rights) {
  std::vector<Moderation> moderations;
  {
    const std::lock_guard lock(guard_lock_);
    moderations = moderation_.set_rights(session, user, rights);
  }
  apply(moderations);
}

// One request per stream, in the given order. The counter grows only when the server confirms, so
// it can stay below the number of requests.
void JanusServer::apply(const std::vector<Moderation>& moderations) {
  for (const Moderation& m : moderations) {
    std::string error;
    const Json data = room_request({{"request", "moderate"},
                                    {"secret", room_secret_},
                                    {"room", m.room},
                                    {"id", m.feed},
                                    {"mid", m.mid},
                                    {"mute", m.mute}},
                                   &error);
    if (data.value("videoroom", "") == "success") ++moderations_;
  }
}

// Removes each feed from its room. The caller passes the counter that fits the reason, and only
// confirmed kicks add to it.
void JanusServer::kick(const std::vector<FeedKick>& kicks, std::atomic<std::uint64_t>& count) {
  for (const FeedKick& k : kicks) {
    std::string error;
    const Json data = room_request(
        {{"request", "kick"}, {"secret", room_secret_}, {"room", k.room}, {"id", k.feed}}, &error);
    if (data.value("videoroom", "") == "success") ++count;
  }
}

// A signed token that needs no record: expiry time, realm and plugin, then the signature. With a
// lifetime of 300 at time 1700000000 it starts with 1700000300. It is in no room's allowed list,
// so it opens sessions but does not join a guarded room.
std::string JanusServer::token(std::int64_t ttl_seconds) const {
  const std::string data =
      std::to_string(static_cast<std::int64_t>(std::time(nullptr)) + ttl_seconds) +
      ",janus,janus.plugin.videoroom";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha1(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &size);
  return data + ":" + base64({reinterpret_cast<const char*>(digest), size});
}

// Answers "ann.m/<signature>" for user "ann" and stream 'm'. The room is part of the signed
// message, so an assignment for one room does not verify for another. The base64url alphabet has
// no slash, so the last slash is where the signature begins.
std::string JanusServer::feed_assignment(const std::string& room, const std::string& user,
                                         char stream) const {
  const std::string feed = user + "." + stream;
  const std::string message = "peluclass feed\n" + room + "\n" + feed;
  return feed + "/" + base64url(local_service::crypto::ed25519_sign(feed_seed_, message));
}

// The public half of the key that signs the assignments: enough to verify them, not to make them.
std::string JanusServer::feed_key() const {
  return base64(local_service::crypto::ed25519_public_key(feed_seed_));
}

// The lines with "WARN" or "ERR", or the whole log if PELU_JANUS_FULL_LOG is set, even to nothing.
// Only the last 12000 bytes are returned, so a long result may begin in the middle of a line. Must
// be read before `stop`, which deletes the folder.
std::string JanusServer::log_problems() const {
  std::ifstream in(folder_ + "/janus.log");
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (std::getenv("PELU_JANUS_FULL_LOG") != nullptr || line.find("WARN") != std::string::npos ||
        line.find("ERR") != std::string::npos) {
      out += line + "\n";
    }
  }
  return out.size() > 12000 ? out.substr(out.size() - 12000) : out;
}

// Derives a block of 100 ports from the WebSocket port, so servers side by side mostly get
// different blocks. Port 40123 leaves 223 modulo 300, giving 42300 to 42399; the highest possible
// block is 49900 to 49999.
std::pair<int, int> JanusServer::rtp_ports() const {
  const int first = 20000 + (ws_port_ % 300) * 100;
  return {first, first + 99};
}

// Meaningful once `start` has chosen the port; `restart` does not change it.
std::string JanusServer::url() const {
  return "ws://" + config_.address + ":" + std::to_string(ws_port_);
}

}  // namespace janus_child
