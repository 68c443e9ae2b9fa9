/*
 * Supplies the real recorder, folder, clock and uploads for whatever a caller of complete leaves
 * empty. Both default uploads run on UploadWorkers with their own copies of the client and the
 * path, and end early through the worker's stop token or the active recording's path.
 */
#include "desktop/room/recording_services.hpp"

#include <thread>

#include "core/base/data_folders.hpp"
#include "core/control/recordings/live.hpp"
#include "core/control/recordings/pending.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "desktop/native/wexa.h"
#include "desktop/room/recording_files.hpp"

namespace room::recording {

namespace fs = std::filesystem;

namespace {

void report(std::string_view event, base::json::Json fields) {
  media_diagnostics::record(event, std::move(fields));
}

void live_on_worker(const control::ControlClient& client, const fs::path& mp4) {
  UploadWorkers::instance().run([client, mp4](std::stop_token stop) {
    // Goes on only while this very file is the active recording. Clearing the active path or
    // setting another one makes the comparison false, so the live upload needs no signal of its
    // own.
    control::recordings::upload_live(
        client, mp4, [&] { return !stop.stop_requested() && active_recording() == mp4; }, report);
  });
}

void pending_on_worker(const control::ControlClient& client, const fs::path& folder) {
  UploadWorkers::instance().run([client, folder](std::stop_token stop) {
    // Passes never overlap: wait for the one under way.
    while (control::recordings::upload_running()) {
      // Looks again about every 2 seconds (20 sleeps of 100 ms), but notices a stop request within
      // about 100 ms, so that the bounded wait at quit isn't spent here.
      for (int i = 0; i < 20 && !stop.stop_requested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (stop.stop_requested()) return;
    }
    (void)control::recordings::upload_pending(
        client, folder, [](const fs::path& p) { return active_recording() == p; }, report);
  });
}

}  // namespace

Recorder native_recorder() {
  Recorder r;
  r.start = [](std::intptr_t window, const std::string& path, native::RecordingRegion board,
               std::int32_t lines) { return native::recording_start(window, path, board, lines); };
  r.status = [] { return native::recording_status(); };
  r.set_crop = [](native::RecordingRegion b) {
    wexa_recording_set_crop(b.x, b.y, b.width, b.height);
  };
  r.stop = [] { wexa_recording_stop(); };
  return r;
}

RecordingServices complete(RecordingServices given, std::span<const std::string> arguments) {
  const Recorder native = native_recorder();
  // Each function is filled on its own, so a caller may replace only one and keep the native rest.
  if (!given.recorder.start) given.recorder.start = native.start;
  if (!given.recorder.status) given.recorder.status = native.status;
  if (!given.recorder.set_crop) given.recorder.set_crop = native.set_crop;
  if (!given.recorder.stop) given.recorder.stop = native.stop;
  // Tests the outer optional only. A caller that gives an empty inner one has chosen to have no
  // folder, and that choice is kept rather than replaced by the default.
  if (!given.folder) given.folder = base::data_folders::recordings_dir(arguments);
  if (!given.utc_now) given.utc_now = [] { return std::chrono::system_clock::now(); };
  if (!given.upload_live) given.upload_live = live_on_worker;
  if (!given.upload_pending) given.upload_pending = pending_on_worker;
  return given;
}

}  // namespace room::recording
