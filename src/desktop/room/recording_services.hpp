#pragma once
// What the class recording uses of the world: the native recorder, the recordings folder, the
// UTC clock and the two uploads. The room view fills what a caller leaves empty.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "desktop/native/media_file.hpp"

namespace room::recording {

struct Recorder {
  std::function<bool(std::intptr_t window, const std::string& path, native::RecordingRegion board,
                     std::int32_t lines)>
      start;
  std::function<base::json::Json()> status;
  std::function<void(native::RecordingRegion board)> set_crop;
  std::function<void()> stop;
};
Recorder native_recorder();

struct RecordingServices {
  Recorder recorder;  // the native recorder unless given
  // The recordings folder unless given (none: nothing is recorded).
  std::optional<std::optional<std::filesystem::path>> folder;
  std::function<std::chrono::system_clock::time_point()> utc_now;
  // The live upload of a started recording and the pending pass after a stop; by default each
  // runs on one of the process's upload workers.
  std::function<void(const control::ControlClient& client, const std::filesystem::path& mp4)>
      upload_live;
  std::function<void(const control::ControlClient& client, const std::filesystem::path& folder)>
      upload_pending;
};

// The defaults filled in, for the given command line.
RecordingServices complete(RecordingServices given, std::span<const std::string> arguments);

}  // namespace room::recording
