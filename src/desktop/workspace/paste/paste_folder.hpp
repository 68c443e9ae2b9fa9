#pragma once
// Where pasted pictures are saved: "peluclass-paste" inside this user's private 0700 folder of
// the temporary folder, one new folder per picture.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace workspace::paste {

inline constexpr std::string_view kPasteFolderName = "peluclass-paste";
inline constexpr std::chrono::seconds kPasteFolderAge{86'400};

// "peluclass-{uid}" in the system's temporary folder, made 0700 and checked to be this user's
// own folder and no link; nothing when it is not.
std::expected<std::filesystem::path, std::string> private_temp_folder();

// Removes the entries of `paste_root` last modified more than 24 hours before `now`, but only
// those that are this user's own folders (never following a link). Errors are ignored.
void remove_old_paste_folders(const std::filesystem::path& paste_root,
                              std::chrono::system_clock::time_point now);

// Writes `bytes` as `file_name` into a new folder named by a random UUID inside `paste_root`
// (made 0700 when missing; refused when it is a link or someone else's). The file is created
// exclusively, never through a link. Old folders are removed first.
std::expected<std::filesystem::path, std::string> save_pasted_bytes(
    const std::filesystem::path& paste_root, std::string_view file_name, std::string_view bytes,
    std::chrono::system_clock::time_point now);

}  // namespace workspace::paste
