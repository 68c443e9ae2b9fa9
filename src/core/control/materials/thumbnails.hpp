#pragma once
// Thumbnails of a course's assets: read from the local cache (one file per asset version) or
// fetched through thumbnail grants, 200 assets a request, on up to six threads a batch.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/model/assets.hpp"

namespace control::materials {

inline constexpr std::size_t kThumbnailBatch = 200;
inline constexpr std::size_t kThumbnailThreads = 6;
inline constexpr std::uint64_t kMaxThumbnailBytes = 2'097'152;  // 2 MiB

struct Thumbnail {
  std::string asset_version_id;
  std::optional<std::vector<std::uint8_t>> bytes;  // none when neither cache nor service had it
  bool operator==(const Thumbnail&) const = default;
};

// HOME (else the temporary folder) joined with ".peluclass/thumbnails"; not created here.
std::filesystem::path thumbnails_dir();

// Cache hits first in asset order, then the missed assets in asset order; assets without a
// current version are left out. Only a tenant that is no UUID fails, and only when something
// has to be fetched.
std::expected<std::vector<Thumbnail>, std::string> thumbnail_grants(
    const ControlClient& client, std::string_view tenant, std::string_view course_id,
    const std::vector<model::assets::Asset>& assets,
    const std::filesystem::path& cache = thumbnails_dir());

// One grant item downloaded, checked and stored in the cache; nothing on any failure.
std::optional<std::pair<std::string, std::vector<std::uint8_t>>> fetch_thumbnail(
    const ControlClient& client, const Json& item, const std::filesystem::path& cache);

}  // namespace control::materials
