#pragma once
// An ink stroke as the history checks compare it between participants: identity, attachment
// and frame, floats compared exactly so that any rounding on the way back shows.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/scene/object.hpp"

namespace room_checks {

struct StrokeSnapshot {
  scene::Id id;
  std::optional<scene::Id> parent;  // none: free-standing
  std::optional<std::uint64_t> page;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  // Equal ids, attachments, pages and frames; a NaN never equals anything.
  friend bool operator==(const StrokeSnapshot&, const StrokeSnapshot&) = default;
};

// The ink objects of a board, sorted by their 16 id bytes as unsigned bytes from the first.
std::vector<StrokeSnapshot> stroke_snapshots(std::span<const scene::SceneObject> objects);

}  // namespace room_checks
