#pragma once
// The teacher's local class recordings on disk: the quality setting, the session folders and
// the file pairs (MP4 and its JSON record), the recording in progress in this process, and the
// owner of the upload threads. No view state; safe from any thread unless said otherwise.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

namespace room::recording {

namespace fs = std::filesystem;

struct Quality {
  std::uint32_t lines;
  std::string_view label;
};
inline constexpr std::array<Quality, 4> RECORDING_QUALITIES{
    {{720, "720p"}, {1080, "1080p"}, {1440, "2K"}, {2160, "4K"}}};
inline constexpr std::uint32_t kDefaultLines = 1080;

inline constexpr std::string_view kCannotWriteText = "无法写入录像文件";
inline constexpr std::string_view kCannotStartText = "无法开始录制";

// "settings.json" of the folder: its "lines" when that is one of the qualities, else 1080.
std::uint32_t configured_lines(const fs::path& folder);
// Writes {"lines":N} (the folder made first, 0700); errors are the caller's to ignore.
bool store_lines(const fs::path& folder, std::uint32_t lines);
// The best quality not above `configured` that the board fills; 720 when none does.
std::uint32_t choose_lines(std::uint32_t configured, float width, float height, float scale);

// The session's folder under the recordings folder; none unless the id is a canonical UUID
// (the id comes from the service and must not name a path of its own).
std::optional<fs::path> session_folder(const fs::path& folder, std::string_view session_id);
// "20250301T080000Z.mp4": the UTC start to the second.
std::string file_name(std::chrono::system_clock::time_point start);
// RFC 3339 in UTC with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string time_text(std::chrono::system_clock::time_point at);

enum class Claim : std::uint8_t { Created, Exists, Failed };
// Makes the folder (0700, parents too) and claims the name while neither file of the pair
// exists: the record is created empty and new (0600, O_EXCL), and the MP4 is left for the
// recorder, which creates it just as exclusively. A name already taken by either file is never
// opened, so a recording just stopped is never overwritten by the next.
Claim claim_pair(const fs::path& mp4);

// The MP4 being recorded anywhere in this process; the upload passes leave it alone.
std::optional<fs::path> active_recording();
void set_active_recording(std::optional<fs::path> mp4);

// The start record {"server","tenantId","classSessionId","startedAt"}, in that order.
base::json::Json start_record(std::string_view server, std::string_view tenant,
                              std::string_view session_id, std::string_view started_at);

// The process's recording upload threads: joinable, each asked to stop through its token, and
// waited for with a bound when the app quits (what they leave goes with the next pending pass).
class UploadWorkers {
 public:
  static UploadWorkers& instance();
  void run(std::function<void(std::stop_token)> work);
  // Asks every worker to stop and joins those that end within `limit`; the rest are left to
  // the process's exit. Returns how many were still running after the wait.
  std::size_t stop_all(std::chrono::milliseconds limit);
  std::size_t running() const;

 private:
  struct State;
  UploadWorkers();
  State* state_;
};

}  // namespace room::recording
