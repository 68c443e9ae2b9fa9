// The host's own routines: entering and leaving, the audio-frame route and the periodic checks
// that every status poll runs. The engine is never called under `mutex`.
#include <map>
#include <string>
#include <utility>

#include "desktop/native/call/host.hpp"

namespace native::call {

// Works only from phase 0. It resets the last call's state, sets up the engine and asks for the
// room; the outcome arrives later in on_enter_room, which moves phase 1 to 2 or back to 0.
void Host::enter(const EnterParams& params, bool with_synthetic, bool with_synthetic_screen,
                 bool mic, bool camera) {
  if (phase.load() != 0) return;
  stop_synthetic_pump();  // a call the server ended left it running
  // The engine is made once and reused by later calls. If the factory gives none, the phase stays
  // 0 and the next enter() asks again.
  if (!cloud && factory) cloud = factory();
  if (!cloud) {
    const std::lock_guard guard(mutex);
    set_key("error", "SDK_MISSING");
    set_key("status", "腾讯入房失败");
    return;
  }
  cloud->set_console_enabled(false);
  cloud->set_log_level(6);
  // The engine outlives a call, so removing first keeps this host from being added a second time.
  cloud->remove_listener(this);
  cloud->add_listener(this);
  const std::string version = cloud->version();
  {
    const std::lock_guard guard(mutex);
    local_user_id = params.user_id;
    remote_video_user.clear();
    pictures.clear_cameras();
    room_messages.clear();
    camera_changes.clear();
    pictures.reset_counts();
    sound.reset();
    // Assigns a whole new document, which drops leftovers such as `error` and `exitReason`.
    status = Status{{"phase", 1},
                    {"sdk", version},
                    {"status", "正在加入腾讯房间…"},
                    {"exitSeen", false},
                    {"synthetic", with_synthetic}};
  }
  // Must come before enter_room(): on_enter_room ignores a result that arrives in any phase but 1.
  phase = 1;
  synthetic = with_synthetic;
  synthetic_screen = with_synthetic_screen;
  if (!synthetic) apply_speaker_choice();
  mic_on = mic;
  camera_on = camera;
  frames_enabled = true;
  enter_started_at = now();

  cloud->set_local_render_callback(this);
  cloud->set_video_encoder(Stream::main, EncoderParams{});
  cloud->enable_custom_video_capture(Stream::main, synthetic);
  cloud->enable_custom_audio_capture(synthetic);
  // Forced because `synthetic` may differ from the last call while the recording state is
  // unchanged, and the route depends on both.
  update_audio_route(true);
  cloud->enable_volume_evaluation(100);
  cloud->mute_all_remote_audio(false);
  EnterParams room = params;
  // Values from the caller win; those of the grant only fill what was left empty.
  if (room.signalling.empty()) room.signalling = signalling;
  if (room.feeds.key.empty()) room.feeds = feeds;
  room.room_id = 0;
  room.role = 20;
  room.scene = 0;
  cloud->enter_room(room);
  start_synthetic_pump();
}

// Phase 3 lasts until on_exit_room sets 0, and a second exit() meanwhile does nothing. The pump is
// stopped before the phase check because a call ended by the server is already at phase 0 with the
// pump running.
void Host::exit() {
  if (!cloud) return;
  stop_synthetic_pump();
  const std::int32_t p = phase.load();
  if (p == 0 || p == 3) return;
  if (sharing.load()) stop_share();  // the share of this call ends with it
  phase = 3;
  frames_enabled = false;
  cloud->stop_local_preview();
  cloud->stop_local_audio();
  cloud->stop_all_remote_views();
  mic_on = false;
  camera_on = false;
  cloud->exit_room();
}

void Host::update_audio_route(bool force) {
  const bool recording = recording_active();
  if (!cloud || (recording == recording_seen && !force)) return;
  cloud->set_local_processed_audio_format(AudioRouteFormat::sample_rate, AudioRouteFormat::channels,
                                          AudioRouteFormat::samples_per_block, true);
  recording_seen = recording;
  // Frames are taken only for a test call or a recording. Playout is silent in one case, a test
  // call without a recording; a recording brings it back to 100.
  cloud->set_audio_frame_callback(synthetic || recording ? this : nullptr);
  cloud->set_playout_volume(!synthetic || recording ? 100 : 0);
}

void Host::refresh() {
  publish_share_target();
  update_audio_route(false);
  // At exactly 30000 ms it still waits. The error is written before exit() and outlasts it, as
  // on_exit_room replaces the status text but not `error`.
  if (phase.load() == 1 && now() - enter_started_at > enter_timeout_ms) {
    {
      const std::lock_guard guard(mutex);
      set_key("error", "ENTER_TIMEOUT");
    }
    exit();
  }
  if (speaker_test_until != 0 && now() > speaker_test_until) {
    speaker_test_until = 0;
    if (cloud) cloud->stop_speaker_test();
  }
  if (phase.load() != 2 || !cloud) return;

  std::map<std::string, bool> cameras;
  std::map<std::string, bool> screens;
  bool start_devices = false;
  {
    const std::lock_guard guard(mutex);
    // Changes are taken out under the lock and worked through without it, since each leads to
    // engine calls. Those arriving meanwhile wait for the next poll.
    cameras.swap(camera_changes);
    screens.swap(screen_changes);
    start_devices = std::exchange(start_devices_pending, false);
  }
  if (stop_share_requested.load()) stop_share();
  if (start_devices) {
    start_camera();
    start_microphone();
  }
  for (const auto& [user, available] : cameras) {
    if (available) {
      bool shown = false;
      {
        const std::lock_guard guard(mutex);
        // One remote camera is viewed at a time: while one user holds the slot, another's
        // availability starts no view. The slot is set before the view starts, or
        // on_render_video_frame would drop the first pictures.
        if (remote_video_user.empty() || remote_video_user == user) {
          remote_video_user = user;
          set_key("remoteUser", user);
          set_key("remoteVideo", true);
          shown = true;
        }
      }
      if (shown) {
        cloud->set_remote_render_callback(user, Stream::main, this);
        cloud->start_remote_view(user, Stream::main);
      }
      continue;
    }
    cloud->stop_remote_view(user, Stream::main);
    bool screen_shown = false;
    {
      const std::lock_guard guard(mutex);
      screen_shown = user == pictures.screen_user();
    }
    // A user whose screen is being shown keeps the callback when only the camera goes off.
    if (!screen_shown) cloud->set_remote_render_callback(user, Stream::main, nullptr);
    const std::lock_guard guard(mutex);
    pictures.drop_camera(user);
    if (user == remote_video_user) {
      remote_video_user.clear();
      set_key("remoteVideo", false);
    }
  }
  for (const auto& [user, available] : screens) {
    if (available) {
      {
        const std::lock_guard guard(mutex);
        // A new share replaces the one shown. The sharer is set before the view starts because
        // keep_screen() refuses pictures of anyone else.
        pictures.show_screen(user);
        set_key("remoteScreen", user);
      }
      cloud->set_remote_render_callback(user, Stream::sub, this);
      cloud->start_remote_view(user, Stream::sub);
      continue;
    }
    bool was_shown = false;
    {
      const std::lock_guard guard(mutex);
      was_shown = pictures.hide_screen_of(user);
      if (was_shown) erase_key("remoteScreen");
    }
    // The end of a share that is not the one shown needs no engine call.
    if (was_shown) cloud->stop_remote_view(user, Stream::sub);
  }
  if (!synthetic) {
    // Polls may come much faster; the cameras are listed again at most once a second.
    if (now() - choices.listed_at >= 1000) refresh_cameras();
    return;
  }
  send_synthetic_media();
}

void Host::send_synthetic_media() {
  // Status polls and the pump both come through here, and this lock keeps them from sending at the
  // same time.
  const std::lock_guard paced(synthetic_media.pace());
  if (!cloud || phase.load() != 2) return;
  synthetic_media.send_due(*cloud, {camera_on, sharing.load() && synthetic_screen, mic_on}, now());
}

void Host::start_synthetic_pump() {
  // With any clock but the system one no pump runs, so media goes out only on refresh() and
  // follows the supplied time.
  if (!synthetic || &clock != &base::system_clock()) return;
  synthetic_media.start_pump([this] { send_synthetic_media(); });
}

void Host::stop_synthetic_pump() {
  synthetic_media.stop_pump();
}

}  // namespace native::call
