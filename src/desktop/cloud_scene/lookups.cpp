/*
 * Reshapes received lists into what the board view keeps: ink merged into an index that is passed
 * in and returned by value, and preparation items copied in order.
 */
#include "desktop/cloud_scene/lookups.hpp"

namespace cloud_scene {

InkIndex index_ink_objects(std::vector<scene::SceneObject> objects, InkIndex index) {
  for (auto& object : objects) {
    if (!object.as<scene::InkContent>()) continue;
    // Copied out first, so the key doesn't refer into the object being moved.
    const scene::Id id = object.id;
    index.insert_or_assign(id, std::move(object));
  }
  return index;
}

std::vector<PreparationItem> preparation_items(
    std::span<const model::preparation_snapshot::Item> fetched) {
  std::vector<PreparationItem> out;
  out.reserve(fetched.size());
  for (const auto& item : fetched)
    out.push_back(
        {item.id, item.asset_version_id, item.manifest_id, item.label, item.stage, false});
  return out;
}

}  // namespace cloud_scene
