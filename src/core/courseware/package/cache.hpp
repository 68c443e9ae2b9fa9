#pragma once
// The local courseware cache: one folder per package version, made complete in a work folder
// and put in place by one rename, so readers never see a half-written package.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace courseware::package {

inline constexpr std::string_view kMarkerName = ".pelu-complete";

// The version's folder in the cache when it was completed for this digest.
std::optional<std::filesystem::path> cached_folder(const std::filesystem::path& cache,
                                                   std::string_view version_id,
                                                   std::string_view digest);

// The version's folder, unpacked from the archive unless the cache holds it already. The
// archive must have the SHA-256 that `digest` names (hexadecimal).
std::expected<std::filesystem::path, std::string> unpack(const std::filesystem::path& cache,
                                                         std::string_view version_id,
                                                         std::string_view digest,
                                                         std::span<const std::uint8_t> archive);

}  // namespace courseware::package
