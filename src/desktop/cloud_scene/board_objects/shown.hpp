#pragma once
// What the board was last handed of the materials' content: the set of listed materials it
// keeps shared content for and the picture it shows of each, so that a refresh that changes
// neither hands nothing over.
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/base/uuid.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace cloud_scene::board_objects {

// Loaded pictures of a material: the preview always, the full picture while it is near.
struct MaterialPicture {
  gui::Image preview;
  gui::Image full;
  bool operator==(const MaterialPicture&) const = default;
};

using Pictures = std::unordered_map<scene::Id, gui::Image, scene::IdHash>;

class Shown {
 public:
  // Whether `listed` differs from the set last handed over; it is the one handed over now.
  bool hand_listed(const std::set<base::Uuid>& listed);
  // The pictures to hand the board when what it is to show of `images` (the full picture
  // where loaded, else the preview) differs from what it was last handed; none otherwise.
  std::optional<Pictures> hand_pictures(const std::map<base::Uuid, MaterialPicture>& images);

 private:
  std::optional<std::set<base::Uuid>> listed_;
  std::map<base::Uuid, gui::Image> pictures_;
};

}  // namespace cloud_scene::board_objects
