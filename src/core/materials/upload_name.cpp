/*
 * Derives an asset name from the last component of a path, refusing names that are unusable or not
 * UTF-8 before the kind decides whether the extension goes.
 */
#include "core/materials/upload_name.hpp"

#include "core/base/utf8.hpp"

namespace materials {

std::optional<std::string> file_name_of(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !base::utf8::is_valid(name))
    return std::nullopt;
  return name;
}

std::optional<std::string> upload_asset_name(const std::filesystem::path& path,
                                             std::string_view kind) {
  auto name = file_name_of(path);
  if (!name) return std::nullopt;
  if (kind == "presentation" || kind == "web_package") {
    const std::size_t dot = name->rfind('.');
    // "a.b.pptx" becomes "a.b"; a dot at position 0 is left alone, since cutting there would leave
    // an empty name.
    if (dot != std::string::npos && dot > 0) name->resize(dot);
  }
  return name;
}

}  // namespace materials
