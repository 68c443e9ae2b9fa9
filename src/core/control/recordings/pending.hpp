#pragma once
// The pending pass: registers, uploads and completes every finished local recording of the
// signed-in service, and removes uploaded ones once they are 30 days old. One pass per process.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>

#include "core/control/control_client.hpp"
#include "core/control/recordings/plan.hpp"

namespace control::recordings {

inline constexpr int kPartWorkers = 3;
inline constexpr std::size_t kNumbersPerRequest = 64;
inline constexpr std::int64_t kKeepUploadedSeconds = 2'592'000;  // 30 days

struct RecordingUploadProgress {
  bool active = false;
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
};

// Recordings completed in this pass, or the text of the last failure. 0 at once when another
// pass runs. `is_active` answers true for the MP4 still being recorded, which is left alone.
std::expected<std::size_t, std::string> upload_pending(
    const ControlClient& client, const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path&)>& is_active, const Reporter& report);

bool upload_running();
RecordingUploadProgress upload_progress();

// Sends the parts from the file, three at a time; the first failure stops the workers.
std::expected<void, std::string> upload_parts(const ControlClient& client,
                                              const std::filesystem::path& mp4,
                                              std::uint64_t part_bytes, std::uint64_t size,
                                              std::vector<UploadPart> parts);

}  // namespace control::recordings
