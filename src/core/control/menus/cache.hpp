#pragma once
// The menu cache: the last menu the service sent, one file per service address and client kind,
// with the user and studio it was sent for.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/menus/menu.hpp"

namespace control::menus {

struct Cached {
  std::string user;
  std::string tenant;
  Menu menu;
};

// `folder`/{24 hex digits}.json: the first 12 bytes of SHA-256 of "{address}\n{client}".
std::filesystem::path cache_file_name(const std::filesystem::path& folder, std::string_view address,
                                      std::string_view client);
// Nothing for a missing, unreadable or damaged file, or one whose "menu" is no menu document.
std::optional<Cached> load_cached(const std::filesystem::path& path);
// Writes {"user", "tenant", "menu"} compactly through a ".part" file and a rename; best effort.
void save_cached(const std::filesystem::path& path, std::string_view user, std::string_view tenant,
                 const Json& menu);

}  // namespace control::menus
