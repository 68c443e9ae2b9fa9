// The camera, microphone and speaker: the user's choices, the device lists in the status, the
// loss and return of a chosen device, and the two start routines every path uses. Lists and
// device changes are read or made before taking `mutex`; preview and audio switches after it.
#include "desktop/native/call/host.hpp"

namespace native::call {
namespace {

// A list for the status: entries without an id are dropped unless `keep_empty`; `seen` tells
// whether `chosen` was among them.
Status device_list(const std::vector<DeviceInfo>& devices, const char* fallback, bool keep_empty,
                   const std::string& chosen, bool& seen) {
  Status list = Status::array();
  seen = false;
  for (const DeviceInfo& d : devices) {
    // Only the camera list asks to keep entries without an id. Microphones and speakers without
    // one are left out, and so do not count when the caller tests whether the list is empty.
    if (d.id.empty() && !keep_empty) continue;
    list.push_back(Status{{"id", d.id}, {"name", d.name.empty() ? fallback : d.name}});
    // An empty choice means the system's default, so it is never reported as seen. Callers test
    // for the empty choice themselves.
    if (!chosen.empty() && d.id == chosen) seen = true;
  }
  return list;
}

// A key that is absent or holds something other than a boolean reads as false, so flags that were
// never written count as not set.
bool is_true(const Status& status, const char* key) {
  const auto it = status.find(key);
  return it != status.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// Does nothing unless there is an engine, the host is in the room (phase 2) and the camera is
// wanted. Callers must therefore set `camera_on` before calling. A real camera must also pass
// apply_camera_choice(), which refreshes the lists first.
void Host::start_camera() {
  if (!cloud || phase.load() != 2 || !camera_on.load()) return;
  if (!synthetic && !apply_camera_choice()) return;
  {
    const std::lock_guard guard(mutex);
    const auto it = status.find("cameraAttempt");
    // A missing or differently typed counter counts as 0, so the first start records attempt 1 and
    // the next one 2.
    const std::uint64_t before =
        it != status.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
    set_key("cameraAttempt", before + 1);
    set_key("cameraReady", false);
    set_key("cameraStartRequested", true);
    set_key("cameraPermission", "authorized");
  }
  // A synthetic call records the same start flags but opens no device.
  if (!synthetic) cloud->start_local_preview();
}

void Host::start_microphone() {
  if (!cloud || phase.load() != 2 || !mic_on.load()) return;
  if (!synthetic && !apply_microphone_choice()) return;
  {
    const std::lock_guard guard(mutex);
    set_key("micReady", false);
    set_key("micStartRequested", true);
    set_key("micPermission", "authorized");
  }
  // Undoes the mute that the loss of a device or switching the microphone off leaves behind.
  cloud->mute_local_audio(false);
  cloud->start_local_audio(1);
}

// Refreshes all three device kinds, because it goes on to the microphones and those go on to the
// speakers. Returns whether the camera choice can be used: true for the default or a listed id,
// and also when there is no device manager to ask.
bool Host::refresh_cameras() {
  DeviceManager* manager = cloud && !synthetic ? cloud->device_manager() : nullptr;
  if (manager == nullptr) return true;
  bool seen = false;
  Status list =
      device_list(manager->devices(DeviceType::camera), "Camera", true, choices.camera, seen);
  // With "a" chosen and only "b" listed, `seen` stays false and the choice is missing. With
  // nothing chosen it counts as present even if the list is empty.
  const bool present = choices.camera.empty() || seen;
  const std::string current = manager->current_device(DeviceType::camera);
  bool lost = false;
  bool returned = false;
  {
    const std::lock_guard guard(mutex);
    const bool was_missing = is_true(status, "cameraSelectionMissing");
    // The size must be read before the next line moves the list away.
    set_key("cameraDeviceCount", list.size());
    set_key("cameraDevices", std::move(list));
    set_key("cameraSelectedId", current);
    set_key("cameraSelectionMissing", !present);
    // Clearing the request makes the loss count once: the next refresh finds no running start and
    // does not stop the preview again.
    if (!present && camera_on.load() && is_true(status, "cameraStartRequested")) {
      lost = true;
      set_key("cameraStartRequested", false);
      pictures.drop_camera(local_user_id);
    }
    returned = was_missing && present && !is_true(status, "cameraStartRequested");
  }
  if (lost) cloud->stop_local_preview();
  choices.listed_at = now();
  refresh_microphones();
  // start_camera() comes back here through apply_camera_choice(). The missing flag was already
  // cleared above, so the inner refresh does not see another return and the nesting ends.
  if (returned && phase.load() == 2 && camera_on.load()) start_camera();
  return present;
}

bool Host::refresh_microphones() {
  DeviceManager* manager = cloud && !synthetic ? cloud->device_manager() : nullptr;
  if (manager == nullptr) return true;
  bool seen = false;
  Status list = device_list(manager->devices(DeviceType::microphone), "Microphone", false,
                            choices.microphone, seen);
  // Stricter than the camera: an empty list is missing even when the system's default is followed,
  // so with no microphone plugged in the result is false.
  const bool missing = !(choices.microphone.empty() || seen) || list.empty();
  const std::string current = manager->current_device(DeviceType::microphone);
  bool lost = false;
  bool returned = false;
  {
    const std::lock_guard guard(mutex);
    const bool was_missing = is_true(status, "micSelectionMissing");
    set_key("micDevices", std::move(list));
    set_key("micSelectedId", current);
    set_key("micSelectionMissing", missing);
    if (missing && is_true(status, "micStartRequested")) {
      lost = true;
      set_key("micStartRequested", false);
      sound.silence_microphone();
    }
    returned = was_missing && !missing && !is_true(status, "micStartRequested");
  }
  if (lost) {
    cloud->mute_local_audio(true);
    cloud->stop_local_audio();
  }
  // As with the camera, this start refreshes again, and the cleared missing flag keeps it from
  // repeating.
  if (returned && phase.load() == 2 && mic_on.load()) start_microphone();
  refresh_speakers();
  return !missing;
}

void Host::refresh_speakers() {
  DeviceManager* manager = cloud && !synthetic ? cloud->device_manager() : nullptr;
  if (manager == nullptr) return;
  bool seen = false;
  Status list =
      device_list(manager->devices(DeviceType::speaker), "Speaker", false, choices.speaker, seen);
  // A vanished speaker is given up for the system's default, whereas a vanished camera or
  // microphone stays chosen and is taken up again when it returns.
  if (!choices.speaker.empty() && !seen) {
    choices.speaker.clear();
    manager->follow_system_default(DeviceType::speaker, true);
  }
  // Asked after the possible switch to the default, so the status names the device in use now.
  const std::string current = manager->current_device(DeviceType::speaker);
  const std::lock_guard guard(mutex);
  set_key("speakerDevices", std::move(list));
  set_key("speakerSelectedId", current);
}

bool Host::apply_camera_choice() {
  // A missing device is refused before the engine is asked, and "cameraSelectionFailed" then keeps
  // its earlier value.
  if (!refresh_cameras()) return false;
  DeviceManager* manager = cloud && !synthetic ? cloud->device_manager() : nullptr;
  const bool accepted = choices.camera.empty() || manager == nullptr ||
                        manager->set_current_device(DeviceType::camera, choices.camera) == 0;
  const std::lock_guard guard(mutex);
  set_key("cameraSelectionFailed", !accepted);
  return accepted;
}

bool Host::apply_microphone_choice() {
  if (!refresh_microphones()) return false;
  DeviceManager* manager = cloud && !synthetic ? cloud->device_manager() : nullptr;
  if (manager == nullptr) return true;
  // Following the default is switched off before a specific device is set, and on when nothing is
  // chosen.
  manager->follow_system_default(DeviceType::microphone, choices.microphone.empty());
  return choices.microphone.empty() ||
         manager->set_current_device(DeviceType::microphone, choices.microphone) == 0;
}

bool Host::apply_speaker_choice() {
  DeviceManager* manager = cloud && !synthetic ? cloud->device_manager() : nullptr;
  if (manager == nullptr) return true;
  // Remembered because refresh_speakers() clears a choice that is no longer listed. Choosing an
  // unplugged speaker thus ends with an empty choice and returns false, while asking for the
  // default returns true.
  const bool was_chosen = !choices.speaker.empty();
  refresh_speakers();
  manager->follow_system_default(DeviceType::speaker, choices.speaker.empty());
  if (choices.speaker.empty()) return !was_chosen;
  const bool accepted = manager->set_current_device(DeviceType::speaker, choices.speaker) == 0;
  // Publishes the speaker that is current after the change; the refresh above still showed the
  // earlier one.
  refresh_speakers();
  return accepted;
}

}  // namespace native::call
