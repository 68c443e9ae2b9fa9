#include "desktop/room/recording.hpp"

#include "core/control/recordings/live.hpp"
#include "core/control/recordings/store.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/room/recording_files.hpp"

namespace room::recording {

namespace fs = std::filesystem;
using base::json::Json;

namespace {

constexpr auto kRetryAfter = std::chrono::seconds(30);

std::uint64_t non_negative(const Json& status, std::string_view key) {
  if (!status.is_object()) return 0;
  const auto it = status.find(key);
  if (it == status.end()) return 0;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return 0;
}

std::string session_id_of(const RoomState& state) {
  const Json& session = state.session();
  if (!session.is_object()) return {};
  const auto it = session.find("id");
  return it != session.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void failed_start(RoomView& view, const Json& status, bool cannot_write, gui::TimePoint now) {
  const Json* error = status.is_object() && status.contains("error") ? &status["error"] : nullptr;
  view.record("recording-failed", Json{{"error", error ? *error : Json()}});
  view.recording.failed_at = now;
  if (error && error->is_string() && !error->get_ref<const std::string&>().empty())
    view.recording.notice = error->get<std::string>();
  else
    view.recording.notice = cannot_write ? kCannotWriteText : kCannotStartText;
}

}  // namespace

void tick(RoomView& view, gui::Window& window, RoomView::Cx& cx) {
  const RecordingServices& services = view.services().recording;
  const Json& media_status = cx.read(view.media).status;
  control::recordings::note_network_quality(non_negative(media_status, "rtt"),
                                            non_negative(media_status, "upLoss"));

  const gui::Bounds bounds = cx.read(cx.read(view.classroom).board).bounds;
  const CropRect board{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
  const RoomState& state = view.state;
  // The faults let the recording check see a recorder that starts unasked or outlives its off.
  const bool enabled = is_enabled(state.session()) || PELU_FAULT("recording-starts-unasked");
  RecordingState& rec = view.recording;

  if (rec.file) {
    const bool off_ignored = !enabled && PELU_FAULT("recording-outlives-off");
    if ((!enabled && !off_ignored) || !state.is_open() || state.is_ended()) {
      stop(view);
      cx.notify();
      return;
    }
    if (rec.crop == board) return;
    rec.crop = board;
    services.recorder.set_crop({board.x, board.y, board.width, board.height});
    return;
  }

  const gui::TimePoint now = cx.app().foreground().now();
  if (view.left || !enabled || state.role() != "teacher" || !state.joined || !state.is_open() ||
      state.is_ended())
    return;
  if (!(board.width > 100 && board.height > 100)) return;
  if (rec.failed_at && now - *rec.failed_at < kRetryAfter) return;
  if (!services.folder || !*services.folder) return;

  const auto [server, tenant] = view.room.ids();
  const std::string session_id = session_id_of(state);
  const std::optional<fs::path> folder = session_folder(**services.folder, session_id);
  bool cannot_write = !folder;
  fs::path mp4;
  if (folder) {
    mp4 = *folder / file_name(services.utc_now());
    switch (claim_pair(mp4)) {
      case Claim::Exists:
        return;  // a recording of this second just stopped: the next pass has the next second
      case Claim::Failed:
        cannot_write = true;
        break;
      case Claim::Created:
        break;
    }
  }
  std::uint32_t lines = choose_lines(configured_lines(**services.folder), board.width, board.height,
                                     window.scale_factor());
  if (cannot_write || !services.recorder.start(native::window_native_handle(window), mp4.string(),
                                               {board.x, board.y, board.width, board.height},
                                               static_cast<std::int32_t>(lines))) {
    if (!cannot_write) {
      // The empty record claimed for this start is no recording; a refusing recorder leaves no
      // MP4, and one it found there is not this start's to remove.
      std::error_code ec;
      fs::remove(control::recordings::record_of(mp4), ec);
    }
    failed_start(view, services.recorder.status(), cannot_write, now);
    cx.notify();
    return;
  }

  const std::string started_at = time_text(services.utc_now());
  set_active_recording(mp4);
  (void)control::recordings::save_record(control::recordings::record_of(mp4),
                                         start_record(server, tenant, session_id, started_at),
                                         {"server", "tenantId", "classSessionId", "startedAt"});
  const Json status = services.recorder.status();
  if (status.is_object() && status.contains("lines")) {
    const Json& reported = status["lines"];
    if (reported.is_number_unsigned() ||
        (reported.is_number_integer() && reported.get<std::int64_t>() >= 0))
      lines = static_cast<std::uint32_t>(reported.get<std::uint64_t>());
  }
  view.record("recording-started", Json{{"classSessionId", session_id}, {"lines", lines}});
  services.upload_live(view.room.control_client(), mp4);
  rec.notice.clear();
  rec.file = mp4.string();
  rec.failed_at.reset();
  rec.crop = board;
  rec.lines = lines;
  cx.notify();
}

void stop(RoomView& view) {
  std::optional<std::string> file = std::exchange(view.recording.file, std::nullopt);
  if (!file) return;
  const RecordingServices& services = view.services().recording;
  services.recorder.stop();
  set_active_recording(std::nullopt);
  const fs::path mp4(*file);
  (void)control::recordings::save_record(control::recordings::record_of(mp4),
                                         Json{{"endedAt", time_text(services.utc_now())}},
                                         {"endedAt"});
  view.record("recording-stopped", Json::object());
  // The recordings folder itself (the MP4 sits in its session's folder below it).
  if (services.folder && *services.folder)
    services.upload_pending(view.room.control_client(), **services.folder);
}

}  // namespace room::recording

namespace room {

void RoomView::set_recording_quality(std::uint32_t lines, Cx& cx) {
  const auto& folder = services_.recording.folder;
  if (folder && *folder) (void)recording::store_lines(**folder, lines);
  if (recording.file && recording.lines != lines) {
    recording::stop(*this);
    cx.notify();
  }
}

}  // namespace room
