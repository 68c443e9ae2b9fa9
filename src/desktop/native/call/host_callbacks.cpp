// What the engine reports, written into the host's status document and stores. No handler calls
// back into the engine.
#include <optional>
#include <string>
#include <utility>

#include "desktop/native/call/host.hpp"

namespace native::call {

// Seeds the document so that a poll before the first call finds phase 0 and `exitSeen` false.
// enter() later replaces the whole document.
Host::Host(std::intptr_t window_handle, SdkFactory sdk_factory, const base::Clock& host_clock)
    : window(window_handle),
      factory(std::move(sdk_factory)),
      clock(host_clock),
      status({{"phase", 0}, {"status", "未加入通话"}, {"exitSeen", false}}) {}

// The pump's callback captures `this`, so it has to stop before the members it uses are destroyed.
Host::~Host() {
  stop_synthetic_pump();
}

void Host::on_error(std::int32_t code) {
  const std::lock_guard guard(mutex);
  switch (code) {
    // These codes end the share but not the call. The flag makes the next refresh() run
    // stop_share(), since a handler may not call the engine, and the early return leaves `error`
    // and `status` as they were.
    case -1308:
    case -1309:
    case -7001:
    case -102015:
    case -102016:
      stop_share_requested = true;
      set_key("screenError", code);
      return;
    // The permission cases break instead of returning, so the code also lands in `error` and the
    // status text.
    case -1314:
      set_key("cameraPermission", "denied");
      break;
    case -1317:
      set_key("micPermission", "denied");
      break;
    default:
      break;
  }
  set_key("error", code);
  set_key("status", "腾讯 SDK 错误 (" + std::to_string(code) + ")，请检查网络或设备权限");
}

void Host::on_warning(std::int32_t code) {
  const std::lock_guard guard(mutex);
  // Shown as a screen error only: unlike the share codes in on_error, it does not ask for the
  // share to be stopped.
  if (code == 1206) {
    set_key("screenError", code);
    return;
  }
  if (code == 5101) {  // a feed claimed an identity the service did not assign it: refused
    set_key("refusedFeeds", status.value("refusedFeeds", std::uint64_t{0}) + 1);
    return;
  }
  if (code == 1112) set_key("cameraPermission", "denied");
  if (code == 1203) set_key("micPermission", "denied");
  set_key("warning", code);
}

void Host::on_enter_room(std::int32_t result) {
  const std::lock_guard guard(mutex);
  if (phase.load() != 1) return;  // late: after a time-out or an exit
  // A negative result is the error code; zero or more is kept as `enterMs`. Going back to phase 0
  // lets enter() run again without an exit() in between.
  if (result < 0) {
    set_key("error", result);
    set_key("status", "腾讯入房失败");
    phase = 0;
    return;
  }
  phase = 2;
  // Camera and microphone are started by the next refresh(), outside this callback and outside the
  // lock.
  start_devices_pending = true;
  set_key("enterMs", result);
  set_key("status", "已连接腾讯 TRTC");
}

// Runs after exit() and also when the call ends from the other end, so it resets everything
// itself. Phase 0 is what enter() waits for. Keys not touched here, such as `error`, stay readable
// until the next enter().
void Host::on_exit_room(std::int32_t reason) {
  const std::lock_guard guard(mutex);
  phase = 0;
  mic_on = false;
  camera_on = false;
  // Cleared under the same lock as the pictures: on_render_video_frame checks the flag again under
  // it, so a late frame cannot refill the emptied stores.
  frames_enabled = false;
  sharing = false;
  stop_share_requested = false;
  pictures.clear_cameras();
  camera_changes.clear();
  screen_changes.clear();
  pictures.hide_screen();
  erase_key("remoteScreen");
  erase_key("screenName");
  set_key("exitSeen", true);
  set_key("exitReason", reason);
  set_key("remotePresent", false);
  set_key("remoteAudio", false);
  set_key("status", "已退出，摄像头和麦克风已释放");
}

void Host::on_remote_user_enter(std::string_view user_id) {
  // The first check avoids the lock when no call is up. The second catches an on_exit_room that
  // reset the phase while this thread waited, which would otherwise leave `remotePresent` true
  // after the exit.
  if (phase.load() != 2) return;
  const std::lock_guard guard(mutex);
  if (phase.load() != 2) return;
  set_key("remotePresent", true);
  set_key("remoteUser", std::string(user_id));
}

void Host::on_remote_user_leave(std::string_view user_id, std::int32_t /*reason*/) {
  const std::lock_guard guard(mutex);
  const std::string user(user_id);
  // Queued for refresh(), which stops the view and frees the camera slot. It overwrites a pending
  // `true` of the same user, so someone who turns the camera on and leaves between two polls is
  // never viewed.
  camera_changes[user] = false;
  pictures.drop_camera(user);
  if (pictures.hide_screen_of(user)) erase_key("remoteScreen");
  // Drops only the newest-per-sender messages; events this user already sent stay queued and can
  // still be read.
  room_messages.forget_sender(user);
  set_key("remotePresent", false);
  set_key("remoteVideo", false);
  set_key("remoteAudio", false);
}

void Host::on_user_video_available(std::string_view user_id, bool available) {
  if (phase.load() != 2) return;
  const std::lock_guard guard(mutex);
  // One value is kept per user, so on, off, on between two polls reaches refresh() as a single
  // `true`.
  camera_changes[std::string(user_id)] = available;
}

void Host::on_user_sub_stream_available(std::string_view user_id, bool available) {
  if (phase.load() != 2) return;
  const std::lock_guard guard(mutex);
  screen_changes[std::string(user_id)] = available;
}

void Host::on_first_video_frame(std::string_view user_id, Stream /*stream*/,
                                std::uint32_t /*width*/, std::uint32_t /*height*/) {
  const std::lock_guard guard(mutex);
  // An empty user id stands for the own preview.
  set_key(user_id.empty() ? "firstLocal" : "firstRemote", true);
}

void Host::on_first_audio_frame(std::string_view user_id) {
  if (user_id.empty()) return;
  const std::lock_guard guard(mutex);
  set_key("firstAudio", true);
  // The engine tells no separate availability: the other side's sound is there once it plays.
  set_key("remoteAudio", true);
}

void Host::on_statistics(const Statistics& s) {
  // Totals are built before the lock is taken, to hold it only for the merge. Rates add up over
  // users: two remote streams at 15 and 10 fps give `rxFps` 25.
  std::uint32_t tx_video = 0;
  std::uint32_t tx_audio = 0;
  for (const auto& l : s.local) {
    tx_video += l.video_bitrate;
    tx_audio += l.audio_bitrate;
  }
  std::uint32_t rx_video = 0;
  std::uint32_t rx_audio = 0;
  std::uint32_t rx_fps = 0;
  for (const auto& r : s.remote) {
    rx_video += r.video_bitrate;
    rx_audio += r.audio_bitrate;
    rx_fps += r.frame_rate;
  }
  const Status merged = {
      {"txVideo", tx_video},     {"txAudio", tx_audio}, {"rxVideo", rx_video},
      {"rxAudio", rx_audio},     {"rxFps", rx_fps},     {"rtt", s.rtt},
      {"downLoss", s.down_loss}, {"upLoss", s.up_loss}, {"keyframeRequests", s.keyframe_requests}};
  const std::lock_guard guard(mutex);
  // Merges key by key, so phase, status text and the other keys survive.
  status.update(merged);
}

void Host::on_camera_ready() {
  const std::lock_guard guard(mutex);
  set_key("cameraReady", true);
}

void Host::on_microphone_ready() {
  const std::lock_guard guard(mutex);
  set_key("micReady", true);
}

void Host::on_user_volumes(std::span<const VolumeEntry> volumes, std::uint32_t /*total*/) {
  const std::int64_t at = now();
  const std::lock_guard guard(mutex);
  sound.report(volumes, local_user_id, phase.load() == 2 && mic_on.load(), at);
}

void Host::on_custom_message(std::string_view sender, std::uint32_t command,
                             std::uint32_t /*sequence*/, const std::uint8_t* data,
                             std::uint32_t length) {
  if (phase.load() != 2) return;
  const std::lock_guard guard(mutex);
  // Only a full event queue is reported. A message refused for its sender, its size or too many
  // senders leaves no mark in the document.
  if (room_messages.keep(sender, command, data, length) == RoomMessages::Kept::queue_full) {
    set_key("eventQueueOverflow", true);
  }
}

void Host::on_screen_capture_started() {
  const std::lock_guard guard(mutex);
  set_key("screenStarted", true);
}

void Host::on_screen_capture_stopped(std::int32_t reason) {
  const std::lock_guard guard(mutex);
  set_key("screenStarted", false);
  // stop_share() clears `sharing` before it stops the capture, so finding it still true means the
  // share ended without the host asking. Only then is the reason recorded.
  if (sharing.exchange(false)) {
    erase_key("screenName");
    set_key("screenStopReason", reason);
  }
}

void Host::on_render_video_frame(std::string_view user_id, Stream stream, const VideoFrame* frame) {
  if (!frames_enabled.load() || (stream != Stream::main && stream != Stream::sub)) return;
  // Checked and copied before the lock, because a picture can reach 16 MiB and pollers would wait
  // for the copy.
  std::optional<LatestFrame> copy = accepted_picture(frame);
  if (!copy) return;

  const std::lock_guard guard(mutex);
  if (!frames_enabled.load()) return;
  if (stream == Stream::sub) {
    // keep_screen() itself refuses pictures of anyone but the current sharer.
    pictures.keep_screen(user_id, std::move(*copy));
    return;
  }
  // The own preview comes with an empty id and is stored under the local user id. Of the others,
  // only the user refresh() gave the camera slot is kept.
  const std::string key = user_id.empty() ? local_user_id : std::string(user_id);
  const bool local = key == local_user_id;
  if (!local && key != remote_video_user) return;
  pictures.keep_camera(key, local, std::move(*copy));
}

void Host::on_captured_audio_frame(const AudioFrame* /*frame*/) {
  const std::lock_guard guard(mutex);
  sound.count_captured();
}

void Host::on_local_processed_audio_frame(const AudioFrame* frame) {
  feed_local_audio_frame(frame);  // the recorder's locks only, never `mutex`
}

void Host::on_remote_user_audio_frame(const AudioFrame* /*frame*/, std::string_view user_id) {
  if (user_id.empty()) return;
  const std::lock_guard guard(mutex);
  sound.count_decoded();
}

}  // namespace native::call
