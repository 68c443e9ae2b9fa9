// Shared video playback: local changes recorded and sent through the replica, targets worked out
// on every refresh and handed to the board's players.
#include "desktop/cloud_scene/playback.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/rfc3339.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"

namespace cloud_scene {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > kMaxU64 - a ? kMaxU64 : a + b;
}

// Non-negative milliseconds as u64, saturated (a NaN is 0).
std::uint64_t whole_ms(double ms) {
  // Written as a negated test because comparisons with NaN are false, so NaN takes this return as
  // well.
  if (!(ms > 0)) return 0;
  // As a double this literal rounds to 2^64, so each value that passes is small enough for the
  // cast below.
  if (ms >= 18446744073709551615.0) return kMaxU64;
  return static_cast<std::uint64_t>(ms);
}

}  // namespace

// Works out each position in two steps: first from a local change or the shared record, then
// adjusted for whether some other video is playing from a local change. It changes nothing in the
// replica.
std::vector<PlaybackTarget> playback_targets(const control::scene_replica::SceneReplica& replica,
                                             const PlaybackInputs& in) {
  const auto& changes = replica.playback_requests;
  const auto active = std::ranges::find_if(changes, [](const auto& c) { return c.second.playing; });
  std::vector<PlaybackTarget> out;
  for (const auto& [id, object] : replica.objects) {
    if (!object.playback) continue;
    const auto& record = *object.playback;
    std::uint64_t position = 0;
    bool playing = false;
    // A local change wins over the shared record. It is run forward on the steady clock, without a
    // duration here because both branches below apply the limit.
    if (const auto change = changes.find(id); change != changes.end()) {
      position = playback_position(change->second, std::nullopt, in.steady_now_ms);
      playing = change->second.playing;
    } else {
      // An unreadable anchor is replaced by the current server time, so no time is added and the
      // video stands at its recorded position.
      const auto anchor = base::rfc3339::parse_ms(record.anchor_at);
      const double anchor_ms = anchor ? static_cast<double>(*anchor) : in.server_now_ms;
      position = record.position_ms;
      // A record at 10000 ms anchored 4000 ms ago gives 14000; an anchor in the future adds 0.
      if (record.playing)
        position = saturating_add(position, whole_ms(in.server_now_ms - anchor_ms));
      playing = record.playing;
    }
    PlaybackTarget target{id, 0, false};
    // Another video is playing locally, so this one is held with play false. Its player's position
    // is used if it has one, otherwise the position computed above.
    if (active != changes.end() && active->first != id) {
      if (const auto player = in.player_positions.find(id); player != in.player_positions.end())
        position = whole_ms(player->second * 1000);
      target.position_s = static_cast<double>(std::min(position, record.duration_ms)) / 1000;
    } else {
      const std::uint64_t at = std::min(position, record.duration_ms);
      target.position_s = static_cast<double>(at) / 1000;
      // A video that has reached its duration is not started again, and none plays without a room.
      target.play = playing && at < record.duration_ms && in.room;
    }
    out.push_back(target);
  }
  return out;
}

void CloudScene::record_local_playback(const Uuid& object, std::uint64_t position_ms, bool playing,
                                       Cx& cx) {
  if (!can_edit_materials) return;
  // Starting one video drops the playing changes of the others, so at most one remains; recorded
  // pauses are kept.
  if (playing)
    std::erase_if(replica.playback_requests,
                  [&](const auto& c) { return c.first != object && c.second.playing; });
  // Stamped with the steady clock, which playback_targets later reads to run the position forward.
  replica.playback_requests.insert_or_assign(
      object, control::scene_replica::PlaybackIntent{playing, position_ms, time->steady_ms()});
  sync_from_document(cx);
}

void CloudScene::sync_video_playback(Cx& cx) {
  const auto now = server_now();
  // Shared records cannot be run forward without the service's time, so the players are left as
  // they are.
  if (!now) return;
  PlaybackInputs in{*now, time->steady_ms(), {}, room.has_value()};
  for (const auto& [id, player] : cx.read(board).embedded().videos)
    if (player.player) in.player_positions.emplace(id, player.state.position);
  const auto targets = playback_targets(replica, in);
  if (targets.empty()) return;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    for (const auto& t : targets)
      b.media().follow_video_playback(t.object, t.position_s, t.play, bcx);
  });
}

}  // namespace cloud_scene
