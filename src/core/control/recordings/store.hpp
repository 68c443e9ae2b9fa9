#pragma once
// The local recordings: one folder per class session under the recordings folder, each
// recording an MP4 with its JSON record beside it, named by the UTC start time. Blocking calls
// for background threads.
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"

namespace control::recordings {

namespace fs = std::filesystem;
using Json = base::json::Json;

inline constexpr std::string_view kSaveFailedText = "无法记录录像上传进度";

// The records one level below the folder, in path order (a session's oldest first).
std::vector<fs::path> list_records(const fs::path& folder);

inline fs::path mp4_of(const fs::path& record) {
  return fs::path(record).replace_extension("mp4");
}
inline fs::path record_of(const fs::path& mp4) {
  return fs::path(mp4).replace_extension("json");
}

// The record as JSON, or nothing when it cannot be read or parsed.
std::optional<Json> read_record(const fs::path& path);

// Writes the record's `keys` into the file: under the record's lock, over what the file holds
// now, so that writers that read the record at different times keep each other's keys. Every
// other key, and the order of all, stay as in the file. Replaced in one rename after an fsync.
std::expected<void, std::string> save_record(const fs::path& path, const Json& record,
                                             std::initializer_list<std::string_view> keys);

// The MP4 of the first record carrying this recording id whose MP4 exists.
std::optional<fs::path> find_local_recording(const fs::path& folder, std::string_view recording_id);

// The service's entries of a lesson's recordings, in its order.
std::expected<std::vector<Json>, std::string> list_lesson_recordings(const ControlClient& client,
                                                                     std::string_view tenant,
                                                                     std::string_view lesson_id);

// A file time as the records write times: RFC 3339, UTC, "+00:00".
std::string time_text(fs::file_time_type time);
// Removes the recording's files (MP4, then record and its lock); failures are left for later.
void remove_recording(const fs::path& record);

}  // namespace control::recordings
