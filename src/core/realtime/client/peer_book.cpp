/*
 * Tracks each transport sender from the messages held before its hello to its identity, when it
 * was last heard and its catch-up state. Messages of an unknown sender wait until take_early hands
 * them over, and drop_quiet forgets peers gone silent. note_line and snapshot_sent work as a pair:
 * one sets the floor a peer has to reach, the other compares the peer's hello with it. Times are
 * compared by difference, so callers must pass one monotonic clock throughout.
 */
#include "core/realtime/client/peer_book.hpp"

#include "core/media_diagnostics/recorder.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member_or_null;

std::string text_or_empty(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

bool PeerBook::keep_early(const std::string& sender, Json message, std::int64_t now) {
  // Age counts from a sender's first kept message, not its latest, so all it sent expires
  // together.
  std::erase_if(early, [&](const auto& entry) { return now - entry.second.first_at > kEarlyMs; });
  auto found = early.find(sender);
  if (found == early.end()) {
    if (early.size() >= kMaxEarlySenders) return false;
    found = early.emplace(sender, EarlyMessages{now, {}}).first;
  }
  std::deque<Json>& kept = found->second.messages;
  // The earlier snapshot goes before the total is counted, so a replacement fits even when full:
  // with 64 kept, the total falls to 63 and the new one is accepted.
  if (text_or_empty(member_or_null(message, "type")) == "snapshot")
    std::erase_if(
        kept, [](const Json& k) { return text_or_empty(member_or_null(k, "type")) == "snapshot"; });
  std::size_t total = 0;
  for (const auto& [name, other] : early) total += other.messages.size();
  if (total >= kMaxEarly) {
    // An entry made just now for a refused message is removed again, so that it does not take up
    // one of the sender places.
    if (kept.empty()) early.erase(found);
    return false;
  }
  kept.push_back(std::move(message));
  Json data = Json::object();
  data["kind"] = member_or_null(kept.back(), "type");
  data["kept"] = kept.size();
  media_diagnostics::record("event-kept-early", std::move(data));
  return true;
}

std::deque<Json> PeerBook::take_early(const std::string& sender) {
  const auto found = early.find(sender);
  if (found == early.end()) return {};
  std::deque<Json> messages = std::move(found->second.messages);
  early.erase(found);
  return messages;
}

std::vector<std::string> PeerBook::drop_quiet(std::int64_t now) {
  std::vector<std::string> gone;
  for (auto it = heard_at.begin(); it != heard_at.end();) {
    if (now - it->second <= kPeerGoneMs) {
      ++it;
      continue;
    }
    // Its identity goes too: whatever it sends under the old one is held as a stranger's until
    // a hello proves it again, so a member marked gone writes nothing in the meantime.
    if (const auto peer = identities.find(it->first); peer != identities.end()) {
      gone.push_back(
          text_or_empty(member_or_null(member_or_null(peer->second, "participant"), "id")));
      identities.erase(peer);
      ++revision;
    }
    catch_ups.erase(it->first);
    it = heard_at.erase(it);
  }
  return gone;
}

void PeerBook::note_line(const std::string& peer, const Json& hello, const Json& payload,
                         std::uint64_t term, std::uint64_t own) {
  PeerCatchUp& state = catch_ups[peer];
  const Json& connection = member_or_null(member_or_null(payload, "connection"), "id");
  const std::string connection_id = text_or_empty(connection);
  if (state.connection != connection_id) {
    state = PeerCatchUp{};  // a new connection starts from its own point
    state.connection = connection_id;
  }
  const Json& sequence = member_or_null(hello, "sequence");
  const Json& synced_flag = member_or_null(hello, "synced");
  const Json& hello_term = member_or_null(hello, "term");
  const bool at_start = sequence.is_number_unsigned() && sequence.get<std::uint64_t>() == 0;
  // A peer synced in this term has applied this teacher's commits or snapshot.
  const bool synced_here = synced_flag.is_boolean() && synced_flag.get<bool>() &&
                           hello_term.is_number_unsigned() &&
                           hello_term.get<std::uint64_t>() == term;
  // With a floor of 40 and the teacher at 55, a peer reporting 47 has taken a snapshot. One
  // reporting 39 has not, and 60 is ahead of the teacher's document, so it proves nothing.
  const bool took_snapshot = state.snapshot_floor && sequence.is_number_unsigned() &&
                             sequence.get<std::uint64_t>() >= *state.snapshot_floor &&
                             sequence.get<std::uint64_t>() <= own;
  if (at_start || synced_here || took_snapshot) {
    // Once set, this holds until the peer shows another connection id or is dropped as quiet. The
    // kept snapshot is released because a following peer no longer needs its fragments.
    state.follows = true;
    state.snapshot.reset();
  }
}

void PeerBook::snapshot_sent(std::uint64_t own) {
  // Only the first floor counts: raising it at a later snapshot would miss a peer that had taken
  // an earlier one.
  for (auto& [name, other] : catch_ups)
    if (!other.follows && !other.snapshot_floor) other.snapshot_floor = own;
  std::size_t kept = 0;
  auto oldest = catch_ups.end();
  for (auto it = catch_ups.begin(); it != catch_ups.end(); ++it) {
    if (!it->second.snapshot) continue;
    ++kept;
    if (oldest == catch_ups.end() ||
        it->second.snapshot->sent_at < oldest->second.snapshot->sent_at)
      oldest = it;
  }
  // One call drops at most one snapshot, which keeps the limit as long as each call follows a
  // single new one. A count above the limit also means that oldest points at an entry.
  if (kept > kKeptSnapshots) oldest->second.snapshot.reset();
}

}  // namespace realtime::client
