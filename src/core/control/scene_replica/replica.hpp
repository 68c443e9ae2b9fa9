#pragma once
// The client's copy of the shared board's materials and live-video windows during a class, with
// this participant's unsaved changes layered on top. It never talks to the service and never
// fails: it decides what the board shows and which one operation to send next, so that a burst
// of drags collapses into the latest placement. Used on the UI thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/scene_replica/counted_map.hpp"
#include "core/control/scene_replica/history.hpp"
#include "core/model/board.hpp"

namespace control::scene_replica {

using model::board::Material;
using model::board::Snapshot;
using model::board::Source;

// A material added on this machine that the service has not confirmed yet.
struct Proposal {
  Source source;
  std::string title;
  bool operator==(const Proposal&) const = default;
};

struct PlaybackIntent {
  bool playing = false;
  std::uint64_t position_ms = 0;  // when the request was made
  std::int64_t at = 0;            // monotonic milliseconds of the request
  bool operator==(const PlaybackIntent&) const = default;
};

struct ListedObject {
  base::Uuid id;
  Placement placement;
  bool live = false;
  base::Uuid source_id;  // the live participant, or the file's asset version
  std::string title;
  bool operator==(const ListedObject&) const = default;
};

enum class JobKind { Insert, Move, Remove, Playback, Minimize };

// The one operation submitted or waiting for its answer.
struct Job {
  base::Uuid id;
  std::optional<Placement> placement;  // Insert: the requested one; Move: the wanted one
  std::string expected;                // expected object revision (scene revision for Insert)
  JobKind kind = JobKind::Move;
  Source source;
  std::string title;        // Insert
  PlaybackIntent playback;  // Playback
  bool minimize = false;    // Minimize: true to minimise, false to restore
  bool operator==(const Job&) const = default;
};

inline constexpr std::string_view kLiveTitle = "通话画面";
inline constexpr std::string_view kMaterialTitle = "课堂素材";

struct SceneReplica {
  SceneHistory history;
  std::vector<std::pair<base::Uuid, bool>> minimize_requests;  // oldest first, one per id
  std::optional<Job> layout_edit;
  std::optional<Job> in_flight;
  std::optional<std::pair<Job, std::string>> failed;
  std::optional<Placement> before_placement;
  std::uint64_t applied_revision = 0;
  CountedMap<base::Uuid, Material> objects;
  CountedMap<base::Uuid, std::optional<Placement>> local_placements;  // none: removed here
  CountedMap<base::Uuid, Proposal> pending_materials;
  std::map<base::Uuid, PlaybackIntent> playback_requests;
  std::map<base::Uuid, Placement> material_placements;
  std::set<base::Uuid> removed_ids;

  // Ignored when its revision does not read or is below the applied one; an equal one is
  // applied again. Local changes stay layered over the new objects.
  void apply_snapshot(Snapshot snapshot);
  // Drawing order: zIndex, then id bytes.
  std::vector<ListedObject> listed_objects() const;
  // Moves on every write to what listed_objects() reads: an equal count since the last listing
  // means the same list.
  std::uint64_t listing_changes() const {
    return objects.writes() + local_placements.writes() + pending_materials.writes();
  }
  void set_local_placement(const base::Uuid& id, std::optional<Placement> placement);
  void add_material(const base::Uuid& id, Proposal proposal, const Placement& placement);
  void request_minimized(const base::Uuid& id, bool minimized);
  // Also kept in in_flight; nothing while an operation is in flight or failed.
  std::optional<Job> next_operation();
  // The service's answer to in_flight: the returned object, or none when it was deleted.
  void commit(const std::optional<Material>& answer, std::uint64_t scene_revision);
  void fail(std::string message);
  void retry_failed();
  // Forgets the failure with every local change of its object: the service's state shows.
  void discard_failed();
  void clear();
  std::optional<base::Uuid> page_of(const base::Uuid& id) const;
  std::vector<base::Uuid> minimized_order() const;
};

// A decimal text with an optional leading "+" and no overflow of 64 bits.
std::optional<std::uint64_t> read_revision(std::string_view text);

}  // namespace control::scene_replica
