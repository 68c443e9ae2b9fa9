#pragma once
// The teacher's moves, resizes, raises and deletions of shared materials on the board, as the
// desired layouts of the scene replica.
#include <optional>
#include <utility>
#include <vector>

#include "core/control/scene_replica/replica.hpp"
#include "core/scene/document.hpp"

namespace cloud_scene {

struct LayoutInput {
  const std::vector<control::scene_replica::ListedObject>& listed;  // the replica's order
  const scene::SceneDocument& doc;
  const scene::IdSet& shared_ids;  // what the board was handed
  std::optional<base::Uuid> selected;
};

struct LayoutEdits {
  // For the replica's desired layouts: a placement, or none for a removal.
  std::vector<std::pair<base::Uuid, std::optional<model::board::Placement>>> track;
  std::vector<base::Uuid> moved;  // shown at another frame: their pending fits go
};

// Whether the replica lists an object the board was never handed.
bool lists_unhanded(const LayoutInput& input);
LayoutEdits layout_edits(const LayoutInput& input);

}  // namespace cloud_scene
