#pragma once
// Diagnostics from the native call host's status: the media state when it changes, the frame
// counters every 5 s while in a call, and the camera's health.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"

namespace media_diagnostics {

using base::json::Json;
using RecordSink = std::function<void(std::string_view event, Json data)>;

struct MediaStateLog {
  explicit MediaStateLog(const base::Clock& clock = base::system_clock(), RecordSink sink = {});

  const base::Clock* clock;
  RecordSink sink;  // media_diagnostics::record unless given
  Json last_state;  // null until the first status
  std::int64_t last_frames_steady_ms;
};

void record_media_state(MediaStateLog& log, const Json& status, std::uint64_t ui_frames);

enum class CameraHealth {
  Off,
  Connecting,
  PermissionPending,
  PermissionDenied,
  Starting,
  Live,
  Missing,
  SelectedMissing,
  SelectionFailed,
  NoFrames,
  Interrupted,
};
std::string_view camera_health_name(CameraHealth health);

struct CameraHealthTracker {
  CameraHealth health = CameraHealth::Off;
  std::optional<std::int64_t> window_start_steady_ms;
  std::uint64_t attempt = 0;
  std::uint64_t frames = 0;
  bool frames_seen = false;
};

// Classifies the camera from the status; true when the health changed.
bool camera_fields(CameraHealthTracker& tracker, const Json& status, std::int64_t now_steady_ms);

}  // namespace media_diagnostics
