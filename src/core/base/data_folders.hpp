#pragma once
// Where the client keeps its local files. These only compute paths from the environment (read
// afresh on every call); callers create a folder when they first write into it.
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace base::data_folders {

// The local application-data folder: LOCALAPPDATA when defined, else XDG_DATA_HOME, else
// $HOME/.local/share; none when none of them is defined.
std::optional<std::filesystem::path> local_app_data_dir();
// HOME when defined; else a per-user folder in the temporary folder ($TMPDIR or /tmp), never the
// shared temporary folder itself.
std::filesystem::path home_dir();

// "PeluClass/login" in the local application-data folder.
std::optional<std::filesystem::path> saved_login_dir();
std::filesystem::path courseware_cache_dir();  // home/.peluclass/courseware
std::filesystem::path menus_cache_dir();       // home/.peluclass/menus
std::filesystem::path recovery_dir();          // home/.peluclass/classroom-recovery
// The class recordings: WEXA_RECORDING_DIR when set; none for a self-check run (an argument
// "--smoke" or ending in "-smoke"); else HOME, or USERPROFILE, with ".peluclass/recordings".
std::optional<std::filesystem::path> recordings_dir(std::span<const std::string> arguments);

// `relative` appended to `base` after a separator, unless `base` ends with one already.
std::filesystem::path join_folder(const std::filesystem::path& base, std::string_view relative);

}  // namespace base::data_folders
