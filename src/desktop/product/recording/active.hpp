#pragma once
// The class recording in progress, as the recording uploads must leave it alone.
#include <filesystem>
#include <optional>
#include <string>

namespace product::recording {

// The MP4 path of the recording in progress in this process, from the recorder's status.
std::optional<std::filesystem::path> active_recording();
// Whether `path` names that file, compared component by component (separators and "." parts
// do not matter).
bool is_recording_path(const std::filesystem::path& path);
// The same comparison over a recorder status document.
bool is_recording_path_in(const std::string& status, const std::filesystem::path& path);

}  // namespace product::recording
