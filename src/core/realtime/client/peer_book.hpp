#pragma once
// What a worker knows of the other clients of its class: their identities by transport sender,
// when each was last heard, what they sent before their hello, and how the teacher has been
// bringing each up to date.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/queue_event.hpp"

namespace realtime::client {

// Three hellos missed: a peer quiet this long is marked gone, within 10 s of its going.
inline constexpr std::int64_t kPeerGoneMs = 9'000;
// Messages of a sender whose hello has not come yet: a peer's catch-up can outrun its hello.
// Kept up to kMaxEarly in all, from at most kMaxEarlySenders senders, kEarlyMs long; a sender's
// later snapshot replaces its earlier one (each may be megabytes).
inline constexpr std::size_t kMaxEarly = 64;
inline constexpr std::size_t kMaxEarlySenders = 8;
inline constexpr std::int64_t kEarlyMs = 30'000;
// Peers whose last snapshot is kept to be sent again.
inline constexpr std::size_t kKeptSnapshots = 8;

// A snapshot the teacher sent one peer, kept so that the same fragments go again when the peer
// asks again: what the first sending lost is then filled in, not started over.
struct SentSnapshot {
  std::uint64_t sequence = 0;
  std::vector<Frame> frames;
  std::int64_t sent_at = 0;  // monotonic ms
};

// How the teacher has been bringing one peer up to date.
struct PeerCatchUp {
  std::optional<std::uint64_t> replayed_since;  // the "since" last answered by a replay
  std::uint64_t replayed_to = 0;                // the last commit that replay sent
  std::size_t batch = 0;                        // commits the next replay sends at most
  int repeats = 0;         // further requests from that same since, answered by replays too
  bool follows = false;    // the peer's document is known to be on this teacher's line
  std::string connection;  // the peer connection this holds for
  // The sequence of the first snapshot this teacher sent (to anyone) while the peer did not
  // follow: a client waiting for the line takes any snapshot not behind it, so a peer reporting
  // at least this has taken one.
  std::optional<std::uint64_t> snapshot_floor;
  std::optional<SentSnapshot> snapshot;
};

struct PeerBook {
  using Json = base::json::Json;
  std::map<std::string, Json> identities;  // transport sender id -> identity payload
  // A teacher's last valid hello from each peer (monotonic ms): peers send one every 3 s while
  // their path is up, so one quiet for kPeerGoneMs has gone, whether it left or its process died.
  std::map<std::string, std::int64_t> heard_at;
  struct EarlyMessages {
    std::int64_t first_at = 0;  // monotonic ms
    std::deque<Json> messages;
  };
  std::map<std::string, EarlyMessages> early;    // by transport sender id, in arrival order
  std::map<std::string, PeerCatchUp> catch_ups;  // by peer transport sender id
  std::optional<std::string> teacher_sender;     // the teacher's, once its hello came
  std::uint64_t revision = 0;                    // counts changes of `identities`

  // Keeps a message of a sender not known yet; false when there is no room for it.
  bool keep_early(const std::string& sender, Json message, std::int64_t now);
  // What the sender sent before its hello, in arrival order, no longer kept.
  std::deque<Json> take_early(const std::string& sender);
  // The participant ids of the known peers not heard for kPeerGoneMs; those peers are no
  // longer watched nor known: only a new hello lets them write again.
  std::vector<std::string> drop_quiet(std::int64_t now);
  // What the teacher learns from a peer's hello about the line that peer's document follows,
  // under the teacher's `term` at its document's sequence `own`.
  void note_line(const std::string& peer, const Json& hello, const Json& payload,
                 std::uint64_t term, std::uint64_t own);
  // After a snapshot of sequence `own` went to a peer: the peers not following take it as
  // their floor, and beyond kKeptSnapshots the oldest kept snapshot goes.
  void snapshot_sent(std::uint64_t own);
};

}  // namespace realtime::client
