#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace materials {

// The asset name a new upload is created under: presentations and packages lose their last
// extension, other kinds keep the whole file name. Nothing for a path without a final name
// ("", "/", "a/..") or whose name is not UTF-8.
std::optional<std::string> upload_asset_name(const std::filesystem::path& path,
                                             std::string_view kind);
// The final name component of the path when it is valid UTF-8.
std::optional<std::string> file_name_of(const std::filesystem::path& path);

}  // namespace materials
