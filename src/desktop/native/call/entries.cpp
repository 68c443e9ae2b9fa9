// The flat entries of the call host. They call the engine only outside the host's lock; copies
// of pictures and messages into caller buffers happen under it.
#include "desktop/native/call/entries.hpp"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

// Guards both slots below. It is held only to copy or replace their contents, never while a
// factory or probe runs.
std::mutex factory_lock;

// Created on first use, so it can be set during the start-up of other code whatever the order of
// initialisation.
SdkFactory& factory_slot() {
  static SdkFactory factory;
  return factory;
}

std::function<bool(std::intptr_t)>& window_probe_slot() {
  static std::function<bool(std::intptr_t)> probe;
  return probe;
}

Host* as_host(void* host) {
  return static_cast<Host*>(host);
}

// Entries accept null texts and read them as empty; building a std::string straight from a null
// pointer is undefined.
std::string text(const char* t) {
  return t == nullptr ? std::string() : std::string(t);
}

}  // namespace

void set_sdk_factory(SdkFactory factory) {
  const std::lock_guard guard(factory_lock);
  factory_slot() = std::move(factory);
}

// Hands out a copy, so a caller can run the factory without the lock and a later replacement does
// not disturb it.
SdkFactory sdk_factory() {
  const std::lock_guard guard(factory_lock);
  return factory_slot();
}

void set_window_probe(std::function<bool(std::intptr_t)> probe) {
  const std::lock_guard guard(factory_lock);
  window_probe_slot() = std::move(probe);
}

// The probe is copied under the lock and called after it, so a slow probe holds up nobody and may
// itself replace the probe. Without one, window 0 is hidden and any other value is shown.
bool window_visible(std::intptr_t window) {
  std::function<bool(std::intptr_t)> probe;
  {
    const std::lock_guard guard(factory_lock);
    probe = window_probe_slot();
  }
  return probe ? probe(window) : window != 0;
}

Host* create_host(std::intptr_t window, SdkFactory factory, const base::Clock& clock) {
  return new Host(window, std::move(factory), clock);
}

}  // namespace native::call

using native::call::as_host;
using native::call::Host;

extern "C" {

// Gives 1 only when a factory is set, it yields an engine and that engine names a version. The
// probe's own hold on the engine ends on return.
int wexa_rtc_probe_sdk() {
  const native::call::SdkFactory factory = native::call::sdk_factory();
  if (!factory) return 0;
  try {
    const std::shared_ptr<native::call::CallSdk> sdk = factory();
    if (!sdk) return 0;
    sdk->set_console_enabled(false);
    return sdk->version().empty() ? 0 : 1;
  } catch (...) {  // an engine that cannot start is a failed probe, not a failed program
    return 0;
  }
}

// The factory is copied into the host here, so setting another one later affects only hosts
// created afterwards.
void* wexa_rtc_create_host(std::intptr_t window) {
  return native::call::create_host(window, native::call::sdk_factory(), base::system_clock());
}

// Takes the host apart in a fixed order: stop frames, detach the callbacks, leave the room,
// release the engine and only then free the memory. The listener registered with the engine is the
// host itself, so freeing it earlier would leave the engine a dangling pointer. The handle must
// not be used afterwards; null is ignored.
void wexa_rtc_destroy_host(void* handle) {
  Host* host = as_host(handle);
  if (host == nullptr) return;
  host->frames_enabled = false;
  if (host->cloud) {
    auto& cloud = *host->cloud;
    cloud.remove_listener(host);
    cloud.set_audio_frame_callback(nullptr);
    cloud.set_local_render_callback(nullptr);
    // The name is copied under the lock because the engine call that uses it must be made without
    // it.
    std::string shown;
    {
      const std::lock_guard guard(host->mutex);
      shown = host->remote_video_user;
    }
    if (!shown.empty())
      cloud.set_remote_render_callback(shown, native::call::Stream::main, nullptr);
    host->exit();
    // Released while the host's other members still exist, rather than during their destruction.
    host->cloud.reset();
  }
  native::call::publish_share_target(host, {});  // a share this host announced ends with it
  delete host;
}

// Gathers the arguments into one parameter set and leaves the work to the host. Null texts become
// empty, and each int switch is on for any value but 0.
void wexa_rtc_enter_room(void* handle, std::uint32_t app_id, const char* user_id,
                         const char* user_sig, const char* room_id, const char* private_map_key,
                         int synthetic, int synthetic_screen, int microphone, int camera) {
  Host* host = as_host(handle);
  if (host == nullptr) return;
  native::call::EnterParams params;
  params.app_id = app_id;
  params.user_id = native::call::text(user_id);
  params.user_sig = native::call::text(user_sig);
  params.str_room_id = native::call::text(room_id);
  params.private_map_key = native::call::text(private_map_key);
  host->enter(params, synthetic != 0, synthetic_screen != 0, microphone != 0, camera != 0);
}

// Only stores the address on the host; the engine is not told here. Null clears it.
void wexa_rtc_set_signalling(void* handle, const char* address) {
  if (Host* host = as_host(handle)) host->signalling = native::call::text(address);
}

// Replaces all three values together, so a null argument clears its field instead of keeping the
// earlier one.
void wexa_rtc_set_feeds(void* handle, const char* main, const char* screen, const char* key) {
  if (Host* host = as_host(handle))
    host->feeds = {native::call::text(main), native::call::text(screen), native::call::text(key)};
}

void wexa_rtc_exit_room(void* handle) {
  if (Host* host = as_host(handle)) host->exit();
}

void wexa_rtc_set_camera(void* handle, int on) {
  Host* host = as_host(handle);
  if (host == nullptr) return;
  if (on != 0) {
    // Set before the start, since start_camera() returns at once while the camera is not wanted.
    // Without an engine only the wish is kept.
    host->camera_on = true;
    if (host->cloud) host->start_camera();
    return;
  }
  {
    // A test picture sent after the stop would start the camera again for the room.
    const std::lock_guard paced(host->synthetic_media.pace());
    // Cleared ahead of the engine check, so switching off before the first call is remembered too.
    host->camera_on = false;
    if (!host->cloud) return;
    host->cloud->stop_local_preview();
  }
  // The pacing lock was released at the end of the block above, so the two locks are not held
  // together. Dropping the picture keeps wexa_rtc_local_frame() from handing out the last one of a
  // stopped camera.
  const std::lock_guard guard(host->mutex);
  host->pictures.drop_camera(host->local_user_id);
}

void wexa_rtc_set_microphone(void* handle, int on) {
  Host* host = as_host(handle);
  if (host == nullptr) return;
  // Stored first because start_microphone() checks it, and because it must be remembered when
  // there is no engine yet.
  host->mic_on = on != 0;
  {
    const std::lock_guard guard(host->mutex);
    // Done for both directions, so the level from before the switch does not carry over.
    host->sound.forget_microphone();
  }
  if (!host->cloud) return;
  if (on != 0) {
    host->start_microphone();
    return;
  }
  host->cloud->mute_local_audio(true);
  host->cloud->stop_local_audio();
}

// Returns 1 when the choice was taken or kept for later, and 0 when it was refused. Null or an
// empty id selects the system's default. A synthetic call uses no real device, so it refuses.
int wexa_rtc_select_camera(void* handle, const char* device_id) {
  Host* host = as_host(handle);
  if (host == nullptr || host->synthetic) return 0;
  // The earlier choice is held back for a refusal. With "a" in use and "b" not plugged in, the
  // choice becomes "b", fails the refresh and is set to "a" again below.
  std::string old = std::exchange(host->choices.camera, native::call::text(device_id));
  if (!host->cloud) return 1;  // kept for the first call
  if (host->apply_camera_choice()) {
    if (host->phase.load() == 2 && host->camera_on.load()) {
      // A running preview is stopped and its last picture dropped before the restart, so no
      // picture of the former camera stays behind.
      host->cloud->stop_local_preview();
      {
        const std::lock_guard guard(host->mutex);
        host->pictures.drop_camera(host->local_user_id);
      }
      host->start_camera();
    }
    // Brings the selected id in the status up to date after the change.
    host->refresh_cameras();
    return 1;
  }
  host->choices.camera = std::move(old);
  // Trying a missing camera counts as a loss and stops the preview. Applying the old choice lets
  // refresh_cameras() see a device return, and that restarts the preview. The result is still 0,
  // as the new choice was refused.
  host->apply_camera_choice();
  return 0;
}

int wexa_rtc_select_microphone(void* handle, const char* device_id) {
  Host* host = as_host(handle);
  if (host == nullptr || host->synthetic) return 0;
  std::string old = std::exchange(host->choices.microphone, native::call::text(device_id));
  if (!host->cloud) return 1;
  // A function rather than a value, so the phase and the switch are read after the choice has been
  // applied.
  const auto wanted = [host] { return host->phase.load() == 2 && host->mic_on.load(); };
  if (host->apply_microphone_choice()) {
    if (wanted()) host->start_microphone();
    host->refresh_microphones();
    return 1;
  }
  host->choices.microphone = std::move(old);
  // The refused choice may have stopped the sound as a lost device, so the microphone is started
  // again once the old choice is accepted.
  if (host->apply_microphone_choice() && wanted()) host->start_microphone();
  return 0;
}

int wexa_rtc_select_speaker(void* handle, const char* device_id) {
  Host* host = as_host(handle);
  if (host == nullptr || host->synthetic) return 0;
  std::string old = std::exchange(host->choices.speaker, native::call::text(device_id));
  if (!host->cloud) return 1;
  if (host->apply_speaker_choice()) return 1;
  // Needed even if the refresh has already cleared the refused id, or the earlier speaker would be
  // forgotten in favour of the default.
  host->choices.speaker = std::move(old);
  host->apply_speaker_choice();
  return 0;
}

int wexa_rtc_local_frame(void* handle, std::uint64_t after, unsigned char* buffer,
                         std::uint32_t capacity, std::uint32_t* width, std::uint32_t* height,
                         std::uint64_t* sequence) {
  Host* host = as_host(handle);
  if (host == nullptr) return 0;
  // Held across the copy, because `f` points into the host's own pictures.
  const std::lock_guard guard(host->mutex);
  const native::call::LatestFrame* f = host->pictures.camera(host->local_user_id);
  if (f == nullptr) return 0;
  const int n = native::call::copy_picture(*f, after, buffer, capacity);
  // The size and sequence are written only along with a copied picture, and a null pointer skips
  // that value. Otherwise the caller's variables keep what they held.
  if (n > 0) {
    if (width != nullptr) *width = f->width;
    if (height != nullptr) *height = f->height;
    if (sequence != nullptr) *sequence = f->sequence;
  }
  return n;
}

int wexa_rtc_remote_frame(void* handle, const char* user_id, std::uint64_t after,
                          unsigned char* buffer, std::uint32_t capacity, std::uint32_t* width,
                          std::uint32_t* height, std::uint64_t* sequence, int* rotation) {
  Host* host = as_host(handle);
  if (host == nullptr) return 0;
  const std::lock_guard guard(host->mutex);
  const native::call::LatestFrame* f = host->pictures.camera(native::call::text(user_id));
  if (f == nullptr) return 0;
  const int n = native::call::copy_picture(*f, after, buffer, capacity);
  if (n > 0) {
    if (width != nullptr) *width = f->width;
    if (height != nullptr) *height = f->height;
    if (sequence != nullptr) *sequence = f->sequence;
    // The rotation is handed out beside the pixels, which are copied as stored; turning them
    // upright is left to the caller.
    if (rotation != nullptr) *rotation = f->rotation;
  }
  return n;
}

int wexa_rtc_screen_frame(void* handle, std::uint64_t after, unsigned char* buffer,
                          std::uint32_t capacity, int* width, int* height,
                          std::uint64_t* sequence) {
  Host* host = as_host(handle);
  if (host == nullptr) return 0;
  const std::lock_guard guard(host->mutex);
  const auto& f = host->pictures.screen();
  const int n = native::call::copy_picture(f, after, buffer, capacity);
  if (n > 0) {
    if (width != nullptr) *width = static_cast<int>(f.width);
    if (height != nullptr) *height = static_cast<int>(f.height);
    if (sequence != nullptr) *sequence = f.sequence;
  }
  return n;
}

// Gives 1 when the engine took the message, -1 when it is too long to be sent at all, and 0 for
// everything else, such as being outside the room or sending too often.
int wexa_rtc_send_message(void* handle, int command, const unsigned char* data,
                          std::uint32_t length) {
  Host* host = as_host(handle);
  // Tested before the state of the call, so a message that is too long gives -1 even while
  // disconnected. A null host still gives 0.
  if (host != nullptr && length > native::call::max_message_bytes) return -1;  // never fits
  // The sign is tested before the conversion to unsigned, where -1 would turn into 4294967295.
  if (host == nullptr || !host->cloud || host->phase.load() != 2 || command < 0 ||
      data == nullptr ||
      !native::call::is_valid_room_message(static_cast<std::uint32_t>(command), length)) {
    return 0;
  }
  const auto cmd = static_cast<std::uint32_t>(command);
  // Events are sent with both flags set and skip the pacing that the other commands go through
  // below.
  if (cmd == native::call::event_command) {
    return host->cloud->send_custom_message(cmd, data, length, true, true) ? 1 : 0;
  }
  if (!host->room_messages.may_send(cmd, host->now())) return 0;
  return host->cloud->send_custom_message(cmd, data, length, false, false) ? 1 : 0;
}

std::uint32_t wexa_rtc_receive_message(void* handle, std::uint32_t command, char* sender,
                                       std::uint32_t sender_capacity, unsigned char* data,
                                       std::uint32_t data_capacity) {
  Host* host = as_host(handle);
  if (host == nullptr) return 0;
  std::size_t length = 0;
  {
    const std::lock_guard guard(host->mutex);
    // Taking removes the message from the queue before its size is checked, so callers need
    // buffers that are large enough at the first attempt.
    std::optional<native::call::RoomMessage> message = host->room_messages.take(command);
    if (!message) return 0;
    const std::string& from = message->sender;
    // The sender needs one byte more than its length for the closing NUL: "anna" fits a capacity
    // of 5 but not of 4. The data gets no terminator; its length is the return value.
    if (sender == nullptr || data == nullptr || from.size() + 1 > sender_capacity ||
        message->data.size() > data_capacity) {
      return 0;  // lost: it does not fit
    }
    std::memcpy(sender, from.c_str(), from.size() + 1);
    std::memcpy(data, message->data.data(), message->data.size());
    length = message->data.size();
  }
  return static_cast<std::uint32_t>(length);
}

int wexa_rtc_update_private_map_key(void* handle, const char* key) {
  Host* host = as_host(handle);
  if (host == nullptr || !host->cloud || host->phase.load() != 2 || key == nullptr ||
      *key == '\0') {
    return 0;
  }
  // Built as JSON rather than joined as text, so quotes or backslashes in the key are escaped.
  const nlohmann::json call = {{"api", "updatePrivateMapKey"},
                               {"params", {{"privateMapKey", key}}}};
  host->cloud->call_experimental_api(call.dump());
  const std::lock_guard guard(host->mutex);
  auto& status = host->status;
  const auto it = status.find("mapKeyUpdates");
  // Counts from 0 when the key is absent, so the first update records 1. The count and the result
  // 1 say that the key was handed over, not that the engine accepted it.
  const std::int64_t before =
      it != status.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
  status["mapKeyUpdates"] = before + 1;
  return 1;
}

int wexa_rtc_test_speaker(void* handle, const char* path, std::uint32_t duration_ms) {
  Host* host = as_host(handle);
  if (host == nullptr || !host->cloud || host->synthetic || host->phase.load() != 2) return 0;
  // Ends an earlier test first, so a new one replaces it.
  host->cloud->stop_speaker_test();
  if (host->cloud->start_speaker_test(native::call::text(path)) != 0) return 0;
  // Kept as a moment on the host's clock: a test started at 10000 for 3000 ms gives 13000.
  host->speaker_test_until = host->now() + duration_ms;
  return 1;
}

// The returned text belongs to the host and stays valid until the next call of this entry or the
// host's destruction, so callers must copy it. A null handle gives an empty text, which is not
// JSON.
const char* wexa_rtc_status(void* handle) {
  Host* host = as_host(handle);
  if (host == nullptr) return "";
  // Runs before the lock is taken, and before the values below are read, so they include what it
  // changes.
  host->refresh();
  const std::int64_t now = host->now();
  const bool visible = native::call::window_visible(host->window);  // asked outside the lock
  const std::lock_guard guard(host->mutex);
  const std::int32_t phase = host->phase.load();
  // Merges into the stored status: these keys are overwritten, while others, such as the device
  // lists, stay. Both volumes read 0 outside the room, whatever was last measured.
  host->status.update(nlohmann::json{
      {"phase", phase},
      {"micVolume", phase == 2 && host->mic_on.load() ? host->sound.microphone(now) : 0U},
      {"remoteVolume", phase == 2 ? host->sound.remote(now) : 0U},
      {"mic", host->mic_on.load()},
      {"camera", host->camera_on.load()},
      {"sharing", host->sharing.load()},
      {"localFrames", host->pictures.local_count()},
      {"remoteFrames", host->pictures.remote_count()},
      {"decodedAudioFrames", host->sound.decoded()},
      {"capturedAudioFrames", host->sound.captured()},
      {"windowVisible", visible}});
  // Bytes that are not valid UTF-8, for instance in a device name, are replaced; the default
  // handling would throw out of a C entry.
  host->status_text = host->status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return host->status_text.c_str();
}

}  // extern "C"
