#pragma once
// The room's self-check on the shared layout: which of this participant's layout changes still
// stand on an object whose current version is one the check knows, and where in its list.
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/scene_replica/replica.hpp"

namespace layout_check {

// An object's version as the check tells versions apart: its asset version and manifest.
using VersionPair = std::pair<base::Uuid, base::Uuid>;

// One layout change the check made.
template <class Data>
struct LayoutEntry {
  base::Uuid object;
  bool passed_over = false;  // set: not looked at
  Data data;
};

// The object key a file material's versions are listed under (its preparation item) and its
// current pair; none for a live video.
std::optional<std::pair<base::Uuid, VersionPair>> current_version(
    const control::scene_replica::Material& material);

// For each entry whose object the replica still holds and that is not passed over: when the
// table's list for the object's key holds its current pair, the entry's object is recorded with
// that pair's position in the list.
template <class Data>
std::map<base::Uuid, std::size_t> current_versions(
    const std::vector<LayoutEntry<Data>>& entries,
    const control::scene_replica::SceneReplica& replica,
    const std::map<base::Uuid, std::vector<VersionPair>>& versions) {
  std::map<base::Uuid, std::size_t> out;
  for (const auto& entry : entries) {
    if (entry.passed_over) continue;
    const auto object = replica.objects.find(entry.object);
    if (object == replica.objects.end()) continue;
    const auto current = current_version(object->second);
    if (!current) continue;
    const auto listed = versions.find(current->first);
    if (listed == versions.end()) continue;
    for (std::size_t i = 0; i < listed->second.size(); ++i) {
      if (listed->second[i] == current->second) {
        out.insert_or_assign(entry.object, i);
        break;
      }
    }
  }
  return out;
}

}  // namespace layout_check
