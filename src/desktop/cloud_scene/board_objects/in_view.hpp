#pragma once
// Which shared materials the board shows, topmost first with the selected one in front, the
// near ones (whose full pictures are kept) and every listed one, worked out again only when the
// listing, the board's objects or its view moved since the last refresh.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "desktop/scene/board.hpp"

namespace cloud_scene::board_objects {

inline constexpr std::size_t kNearMaterials = 8;

// (object id, asset version id) of the listed materials `board` shows, topmost first, the
// selected one in front.
std::vector<std::pair<base::Uuid, base::Uuid>> visible_materials(
    const scene::Board& board, const std::vector<control::scene_replica::ListedObject>& listed);

class InView {
 public:
  // True when the listing (its `generation`), the board's objects or its view changed since
  // the last call: the sets below were worked out again.
  bool refresh(const scene::Board& board, std::uint64_t generation,
               const std::vector<control::scene_replica::ListedObject>& listed);
  // A finished board edit may have moved objects into or out of view.
  void board_changed() { ++board_changes_; }
  const std::vector<std::pair<base::Uuid, base::Uuid>>& visible() const { return visible_; }
  // The asset versions of the first few visible materials.
  const std::set<base::Uuid>& near() const { return near_; }
  // The asset versions of every listed material (no live one).
  const std::set<base::Uuid>& listed() const { return listed_; }

 private:
  struct Key {
    std::uint64_t listing = 0;
    std::uint64_t board_changes = 0;
    scene::Vec2 pan;
    float zoom = 0;
    std::optional<base::Uuid> picked;
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> key_;
  std::uint64_t board_changes_ = 0;
  std::vector<std::pair<base::Uuid, base::Uuid>> visible_;
  std::set<base::Uuid> near_;
  std::set<base::Uuid> listed_;
};

}  // namespace cloud_scene::board_objects
