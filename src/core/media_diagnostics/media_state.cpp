/*
 * Reduces the status JSON of a call to log events and a camera health value. The two jobs are
 * independent, each with its own state object that the caller keeps between calls. The log side
 * compares the picked state fields with the last ones sent and limits how often unchanged calls
 * report frames. The camera side checks phase, permission and selection first, then judges by how
 * recently the local frame count rose. Neither state object has a lock here.
 */
#include "core/media_diagnostics/media_state.hpp"

#include <array>

#include "core/media_diagnostics/recorder.hpp"

namespace media_diagnostics {
namespace {

// A change in one of these fields triggers a new state event. A counter that moves with each
// status belongs in kFrameKeys, or it would defeat the five-second limit.
constexpr std::array<std::string_view, 27> kStateKeys = {"phase",
                                                         "sdk",
                                                         "error",
                                                         "warning",
                                                         "mic",
                                                         "camera",
                                                         "synthetic",
                                                         "cameraPermission",
                                                         "micPermission",
                                                         "cameraDeviceCount",
                                                         "cameraSelectionMissing",
                                                         "cameraSelectionFailed",
                                                         "cameraAttempt",
                                                         "cameraStartRequested",
                                                         "micStartRequested",
                                                         "cameraReady",
                                                         "micReady",
                                                         "firstLocal",
                                                         "firstRemote",
                                                         "firstAudio",
                                                         "frameDelegateResult",
                                                         "remoteFrameDelegateResult",
                                                         "remotePresent",
                                                         "remoteVideo",
                                                         "exitReason",
                                                         "windowVisible",
                                                         "windowOccluded"};
constexpr std::array<std::string_view, 11> kFrameKeys = {
    "localFrames", "remoteFrames", "renderCallbacks", "rejectedFrames", "renderFormat", "txVideo",
    "rxVideo",     "txAudio",      "rxAudio",         "rxFps",          "rtt"};

using base::json::member;

// A non-negative integer member, or nothing.
std::optional<std::uint64_t> count_of(const Json& status, const char* key) {
  const Json* value = member(status, key);
  if (!value) return std::nullopt;
  // Unsigned values are tested first because is_number_integer is true for them too, and a large
  // one would not fit the signed read below. A negative or floating-point number gives nothing.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

bool is_true(const Json& status, const char* key) {
  const Json* value = member(status, key);
  return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

MediaStateLog::MediaStateLog(const base::Clock& c, RecordSink s)
    : clock(&c), sink(std::move(s)), last_frames_steady_ms(c.steady_ms()) {
  // Calling an empty std::function would throw, so the default is put in place once here.
  if (!sink) sink = [](std::string_view event, Json data) { record(event, std::move(data)); };
}

// A changed state sends both events at once; an unchanged one sends frames alone, and only in
// phase 2 after five seconds. With the last frames at 0 ms, a call at 4999 ms gives 4 and returns,
// while one at 5000 ms sends.
void record_media_state(MediaStateLog& log, const Json& status, std::uint64_t ui_frames) {
  Json state = pick_fields(status, kStateKeys);
  if (base::json::strict_equal(state, log.last_state)) {
    const bool in_call = count_of(status, "phase") == 2u;
    const std::int64_t elapsed_seconds =
        (log.clock->steady_ms() - log.last_frames_steady_ms) / 1000;
    if (!in_call || elapsed_seconds < 5) return;
  } else {
    // The sink gets a copy, because state is still needed for last_state on the next line.
    log.sink("media-state", state);
    log.last_state = std::move(state);
  }
  Json frames = pick_fields(status, kFrameKeys);
  frames["uiFrames"] = ui_frames;
  log.sink("media-frames", std::move(frames));
  // Also set after a state change, so the five seconds count from the last frames event of either
  // cause.
  log.last_frames_steady_ms = log.clock->steady_ms();
}

std::string_view camera_health_name(CameraHealth health) {
  // Indexed by the enum's value, so the order must match CameraHealth; a new enumerator needs its
  // name at the same position.
  static constexpr std::array<std::string_view, 11> names = {
      "Off",     "Connecting",      "PermissionPending", "PermissionDenied", "Starting",   "Live",
      "Missing", "SelectedMissing", "SelectionFailed",   "NoFrames",         "Interrupted"};
  return names[static_cast<std::size_t>(health)];
}

bool camera_fields(CameraHealthTracker& tracker, const Json& status, std::int64_t now_steady_ms) {
  const CameraHealth previous = tracker.health;
  // Ends a classification that does not depend on frames. Clearing the window makes the next
  // frame-based check start afresh, whatever attempt and frames still hold.
  auto settle = [&](CameraHealth health) {
    tracker.window_start_steady_ms.reset();
    tracker.frames_seen = false;
    tracker.health = health;
    return health != previous;
  };
  const auto phase = count_of(status, "phase");
  if (!phase) return settle(CameraHealth::Off);
  if (*phase == 1) return settle(CameraHealth::Connecting);
  if (*phase != 2) return settle(CameraHealth::Off);
  // The order of these checks is the priority: a denied permission is reported even when the
  // camera is off. Other permission texts fall through.
  if (const Json* permission = member(status, "cameraPermission");
      permission && permission->is_string()) {
    const auto& text = permission->get_ref<const std::string&>();
    if (text == "denied" || text == "restricted") return settle(CameraHealth::PermissionDenied);
    if (text == "pending") return settle(CameraHealth::PermissionPending);
  }
  if (!is_true(status, "camera")) return settle(CameraHealth::Off);
  if (is_true(status, "cameraSelectionMissing")) return settle(CameraHealth::SelectedMissing);
  if (is_true(status, "cameraSelectionFailed")) return settle(CameraHealth::SelectionFailed);
  if (!is_true(status, "cameraStartRequested")) return settle(CameraHealth::Starting);

  const std::uint64_t attempt = count_of(status, "cameraAttempt").value_or(0);
  const std::uint64_t frames = count_of(status, "localFrames").value_or(0);
  // A first check, a new attempt or a counter that went backwards opens a new window. Frames
  // already counted then do not prove a live camera; the count must rise within the window.
  if (!tracker.window_start_steady_ms || attempt != tracker.attempt || frames < tracker.frames) {
    tracker.attempt = attempt;
    tracker.window_start_steady_ms = now_steady_ms;
    tracker.frames_seen = false;
  } else if (frames > tracker.frames) {
    // Each rise restarts the window, so elapsed time below runs from the last observed rise, or
    // from the window's opening if there was none.
    tracker.window_start_steady_ms = now_steady_ms;
    tracker.frames_seen = true;
  }
  // Stored after both comparisons, which need the previous count.
  tracker.frames = frames;

  CameraHealth health;
  const Json* devices = member(status, "cameraDeviceCount");
  // A count too large for 64 signed bits is not zero either; other kinds are ignored.
  const bool no_devices = devices && devices->is_number_integer() && *devices == 0;
  if (no_devices) {
    health = CameraHealth::Missing;
  } else {
    // Whole seconds are compared, so 7999 ms still counts as 7. At 8000 ms Live turns into
    // Interrupted, or Starting into NoFrames.
    const std::int64_t elapsed = (now_steady_ms - *tracker.window_start_steady_ms) / 1000;
    if (elapsed <= 7)
      health = tracker.frames_seen ? CameraHealth::Live : CameraHealth::Starting;
    else
      health = tracker.frames_seen ? CameraHealth::Interrupted : CameraHealth::NoFrames;
  }
  // Unlike settle, this keeps the window, so that the next call can go on measuring it.
  tracker.health = health;
  return health != previous;
}

}  // namespace media_diagnostics
