#pragma once
// Which media connection may publish a member's feeds. Every grant's connection has its own
// token, which the server names in its events; a publisher joining as "<member>.m" or ".s" must
// have joined with one of that member's, else it is kicked. A member's newer connection (or the
// same grant from a new session) takes its feeds over: the holder in another session is kicked,
// so a rejoin is not refused for an id a stale session still holds. A display copied from the
// room therefore proves nothing. Not thread-safe: its owner serialises the calls.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace janus_child {

// What the guard keeps of a connection's token: a digest, so it holds no secret.
std::string connection_mark(const std::string& token);

struct FeedKick {
  std::string room;
  std::string feed;
  bool replaced = false;  // its member's newer connection takes it, rather than a stranger
  bool operator==(const FeedKick&) const = default;
};

class FeedGuard {
 public:
  // A grant's connection in `room` for `user` was given the token whose mark is `mark`; later
  // grants rank above earlier ones. At most `kMarksPerMember` are kept per member and room.
  void granted(const std::string& room, const std::string& user, const std::string& mark);
  static constexpr std::size_t kMarksPerMember = 16;

  // A handle attached in `session` under `mark`: the feeds of its member that another session
  // holds under the same or an older grant. Until it joins (or the handle goes) the member's
  // older connections are refused its feeds, so one coming back meanwhile cannot take them.
  std::vector<FeedKick> attached(const std::string& mark, std::uint64_t session,
                                 std::uint64_t handle);
  // A publisher joined on `handle`: the feed to kick when it is not its member's.
  std::vector<FeedKick> joined(const std::string& room, const std::string& feed,
                               const std::string& mark, std::uint64_t session,
                               std::uint64_t handle);
  // A handle went, and with it whatever it held. (The room's own notices of a feed leaving do
  // not say whose, and may come after the next holder joined.)
  void detached(std::uint64_t session, std::uint64_t handle);
  // The server restarted: nobody holds anything.
  void forget_holders() { holders_.clear(); }

 private:
  struct Grant {
    std::string room;
    std::string user;
    std::uint64_t rank = 0;
  };
  struct Holder {
    std::uint64_t session = 0;
    std::uint64_t handle = 0;
    std::uint64_t rank = 0;
  };
  std::map<std::string, Grant> grants_;                            // by mark
  std::map<std::pair<std::string, std::string>, Holder> holders_;  // by room and feed
  std::map<std::pair<std::string, std::string>, Holder> claims_;   // by room and user
  std::uint64_t next_rank_ = 1;
};

}  // namespace janus_child
