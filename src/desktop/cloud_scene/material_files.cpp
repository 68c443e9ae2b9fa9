/*
 * Implements the board's material file interface by passing each call to the shared material and
 * courseware functions. Its own additions are small: progress figures for a finished image
 * download, the original's size turned from text into a number, and the cache folder kept at
 * construction and used for every package lookup.
 */
#include "desktop/cloud_scene/material_files.hpp"

#include "core/control/data_folders.hpp"
#include "core/control/materials/reads.hpp"
#include "core/courseware/package/cache.hpp"
#include "core/materials/manifest.hpp"
#include "core/materials/size_text.hpp"

namespace cloud_scene {

CachedMaterialFiles::CachedMaterialFiles(std::filesystem::path courseware_cache)
    : cache_(std::move(courseware_cache)) {}

CachedMaterialFiles::CachedMaterialFiles() : cache_(control::courseware_cache_dir()) {}

std::expected<std::vector<std::uint8_t>, std::string> CachedMaterialFiles::image_read_grant(
    const control::ControlClient& control, std::string_view tenant, const Json& manifest,
    const Json& grant_source, control::scene::Progress& progress) {
  auto bytes = control::materials::image_read_grant(control, tenant, manifest, grant_source);
  // Progress is written only once all the bytes are here, so it goes straight to complete; a
  // failed read leaves both figures untouched.
  if (bytes) {
    progress.total = bytes->size();
    progress.received = bytes->size();
  }
  return bytes;
}

std::expected<control::scene::Rendition, std::string> CachedMaterialFiles::original_rendition(
    const Json& manifest) {
  auto original = ::materials::original_rendition(manifest);
  if (!original) return std::unexpected(original.error());
  // The success of the call above is what permits the dereference below, so keep this order.
  const Json* rendition = ::materials::find_original(manifest);
  auto size_text =
      ::materials::string_field(base::json::member_or_null(*rendition, "blob"), "bytes");
  // The size is stored as text under "blob", so a missing field and text that is no valid size end
  // in different errors.
  if (!size_text) return std::unexpected(size_text.error());
  const auto size = ::materials::parse_size(*size_text);
  if (!size) return std::unexpected(std::string(control::scene::kBadSizeText));
  return control::scene::Rendition{std::move(original->first), *size, std::move(original->second)};
}

std::expected<void, std::string> CachedMaterialFiles::check_rendition(
    const Json& manifest, std::span<const std::uint8_t> bytes) {
  return ::materials::check_rendition(manifest, bytes);
}

std::optional<std::filesystem::path> CachedMaterialFiles::cached_folder(
    std::string_view manifest_id, std::string_view sha256) {
  return courseware::package::cached_folder(cache_, manifest_id, sha256);
}

}  // namespace cloud_scene
