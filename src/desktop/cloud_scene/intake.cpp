/*
 * Pairs each snapshot with its revision and remembers the last room state taken in.
 */
#include "desktop/cloud_scene/intake.hpp"

#include "desktop/cloud_scene/room_rules.hpp"

namespace cloud_scene {

RoomSnapshot RoomSnapshot::of(const base::json::Json& snapshot) {
  // The snapshot is kept by reference and must outlive the result.
  return {snapshot, revision_or_zero(snapshot, "revision")};
}

bool Intake::take(std::uint64_t revision, const std::optional<control::room::RoomHandle>& handle) {
  Taken taken{revision, handle ? std::optional(handle->connectionId) : std::nullopt,
              handle ? handle->leaseTerm : std::string()};
  if (last_ == taken) return false;
  last_ = std::move(taken);
  return true;
}

}  // namespace cloud_scene
