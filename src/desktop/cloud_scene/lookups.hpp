#pragma once
// Small look-ups of the shared board view over the lists it receives: the shared ink by id, the
// first listed object it has not taken in yet, and the fetched lesson preparation's items.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/preparation_snapshot.hpp"
#include "core/scene/document.hpp"
#include "core/scene/object.hpp"

namespace cloud_scene {

using InkIndex = std::unordered_map<scene::Id, scene::SceneObject, scene::IdHash>;

// Every ink object goes into `index` under its id (a later one replaces an earlier); the
// others are dropped.
InkIndex index_ink_objects(std::vector<scene::SceneObject> objects, InkIndex index);

// The first entry whose first id is a key of `known` and whose second id is in none of `seen`.
template <class Value>
std::optional<std::pair<scene::Id, scene::Id>> first_new_object(
    std::span<const std::pair<scene::Id, scene::Id>> entries,
    const std::map<scene::Id, Value>& known, std::span<const scene::IdSet* const> seen) {
  for (const auto& entry : entries) {
    if (!known.contains(entry.first)) continue;
    bool taken = false;
    for (const scene::IdSet* set : seen) taken = taken || (set && set->contains(entry.second));
    if (!taken) return entry;
  }
  return std::nullopt;
}

// A lesson preparation's item as the view keeps it.
struct PreparationItem {
  scene::Id id;
  scene::Id asset_version_id;
  scene::Id manifest_id;
  std::string label;
  model::preparation::LessonStage stage = model::preparation::LessonStage::teach;
  bool inserted = false;  // set once the view has put it on the board
  friend bool operator==(const PreparationItem&, const PreparationItem&) = default;
};

std::vector<PreparationItem> preparation_items(
    std::span<const model::preparation_snapshot::Item> fetched);

}  // namespace cloud_scene
