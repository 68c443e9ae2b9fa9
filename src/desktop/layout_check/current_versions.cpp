/*
 * Reads a material's lookup key and version pair from its file source; a material whose source is
 * another kind gives no value.
 */
#include "desktop/layout_check/current_versions.hpp"

#include <variant>

namespace layout_check {

std::optional<std::pair<base::Uuid, VersionPair>> current_version(
    const control::scene_replica::Material& material) {
  const auto* file = std::get_if<model::board::Source::File>(&material.source.value);
  if (file == nullptr) return std::nullopt;
  return std::pair{file->source_item_id, VersionPair{file->asset_version_id, file->manifest_id}};
}

}  // namespace layout_check
