#pragma once
// The program's own material files: granted downloads checked against the manifest, and the
// unpacked courseware packages in this user's courseware cache.
#include <filesystem>

#include "core/base/json.hpp"
#include "core/control/scene/materials.hpp"

namespace cloud_scene {

using base::json::Json;

class CachedMaterialFiles final : public control::scene::MaterialFiles {
 public:
  // The courseware cache; the user's own by default.
  explicit CachedMaterialFiles(std::filesystem::path courseware_cache);
  CachedMaterialFiles();

  std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(
      const control::ControlClient& control, std::string_view tenant, const Json& manifest,
      const Json& grant_source, control::scene::Progress& progress) override;
  std::expected<control::scene::Rendition, std::string> original_rendition(
      const Json& manifest) override;
  std::expected<void, std::string> check_rendition(const Json& manifest,
                                                   std::span<const std::uint8_t> bytes) override;
  std::optional<std::filesystem::path> cached_folder(std::string_view manifest_id,
                                                     std::string_view sha256) override;

  const std::filesystem::path& courseware_cache() const { return cache_; }

 private:
  std::filesystem::path cache_;
};

}  // namespace cloud_scene
