#pragma once
// Where each shared video should stand now: from this machine's own play, pause or seek while
// it is fresh, else from the shared record run forward on the service's clock.
#include <cstdint>
#include <map>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/scene_replica/replica.hpp"

namespace cloud_scene {

struct PlaybackTarget {
  base::Uuid object;
  double position_s = 0;
  bool play = false;
  bool operator==(const PlaybackTarget&) const = default;
};

struct PlaybackInputs {
  double server_now_ms = 0;
  std::int64_t steady_now_ms = 0;
  // Seconds each board player stands at, for the objects that have one.
  std::map<base::Uuid, double> player_positions;
  bool room = false;
};

// One target per object with a playback record, in id order; none passes its durationMs, and
// only one video plays from a local change (the others hold where their players stand).
std::vector<PlaybackTarget> playback_targets(const control::scene_replica::SceneReplica& replica,
                                             const PlaybackInputs& in);

}  // namespace cloud_scene
