/*
 * Remembers what the board was last given, so that equal sets and pictures are not handed over
 * twice.
 */
#include "desktop/cloud_scene/board_objects/shown.hpp"

#include <algorithm>

namespace cloud_scene::board_objects {

// The first call returns true even for an empty set, since nothing has been kept yet.
bool Shown::hand_listed(const std::set<base::Uuid>& listed) {
  if (listed_ == listed) return false;
  listed_ = listed;
  return true;
}

std::optional<Pictures> Shown::hand_pictures(const std::map<base::Uuid, MaterialPicture>& images) {
  const auto shown_of = [](const MaterialPicture& p) { return p.full ? p.full : p.preview; };
  // Only the displayed picture is compared: a full picture arriving over its preview is a change,
  // but a new preview behind a loaded full picture is not.
  const bool same = std::ranges::equal(images, pictures_, [&](const auto& now, const auto& last) {
    return now.first == last.first && shown_of(now.second) == last.second;
  });
  if (same) return std::nullopt;
  pictures_.clear();
  for (const auto& [key, picture] : images) pictures_.emplace(key, shown_of(picture));
  return Pictures(pictures_.begin(), pictures_.end());
}

}  // namespace cloud_scene::board_objects
