/*
 * Reads the device lists in the host's status document and combines them with the user's stored
 * choices. A table of status keys for each kind lets the same code serve cameras, microphones and
 * speakers. Lookups accept a missing or malformed list and treat it as having no devices. Apart
 * from noting a rebound camera and forgetting choices, nothing here changes the stored state.
 */
#include "desktop/call_session/chosen_devices.hpp"

#include "desktop/call_session/status_keys.hpp"
#include "desktop/workspace/ui/device_label.hpp"

namespace call_session {
namespace {

struct KindKeys {
  const char* list;
  const char* selected;
  const char* label;
  workspace::ui::DeviceKind label_kind;
};

KindKeys keys_of(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Camera:
      return {"cameraDevices", "cameraSelectedId", "摄像头", workspace::ui::DeviceKind::camera};
    case DeviceKind::Microphone:
      return {"micDevices", "micSelectedId", "麦克风", workspace::ui::DeviceKind::microphone};
    case DeviceKind::Speaker:
      // The speaker's keys are returned after the switch, so that a value outside the enum gets an
      // answer too.
      break;
  }
  return {"speakerDevices", "speakerSelectedId", "扬声器", workspace::ui::DeviceKind::speaker};
}

// The first listed device with the id.
const Json* find_device(const Json& status, const char* list, std::string_view id) {
  const Json* devices = member(status, list);
  if (devices == nullptr || !devices->is_array()) return nullptr;
  for (const Json& device : *devices) {
    const std::string* device_id = text_key(device, "id");
    if (device_id != nullptr && *device_id == id) return &device;
  }
  return nullptr;
}

}  // namespace

ChosenDevice& ChosenDevices::of(DeviceKind kind) {
  return kind == DeviceKind::Camera       ? camera
         : kind == DeviceKind::Microphone ? microphone
                                          : speaker;
}

const ChosenDevice& ChosenDevices::of(DeviceKind kind) const {
  return kind == DeviceKind::Camera       ? camera
         : kind == DeviceKind::Microphone ? microphone
                                          : speaker;
}

void ChosenDevices::forget() {
  camera = {};
  microphone = {};
  speaker = {};
  // Without this, a camera switched to by name in the last call could not be switched to again in
  // the new one.
  rebound_camera_id.reset();
}

std::vector<MediaDevice> ChosenDevices::listed(DeviceKind kind, const Json& status) const {
  const KindKeys keys = keys_of(kind);
  std::vector<MediaDevice> out;
  const Json* list = member(status, keys.list);
  if (list == nullptr || !list->is_array()) return out;
  const std::string& chosen = of(kind).id;
  const std::string* in_use = text_key(status, keys.selected);
  // The user's choice goes before the device in use: with "a" chosen and "b" in use, "a" is marked
  // if listed, and otherwise no device is. The views point into strings that outlive the loop.
  const std::string_view wanted = !chosen.empty()     ? std::string_view(chosen)
                                  : in_use != nullptr ? std::string_view(*in_use)
                                                      : std::string_view();
  for (const Json& device : *list) {
    const std::string* id = text_key(device, "id");
    if (id == nullptr) continue;
    const std::string* name = text_key(device, "name");
    // With no choice and no device in use, the wanted id is empty; the test for an empty id keeps
    // a device without a real id from being marked.
    out.push_back({*id, name != nullptr ? *name : keys.label, !id->empty() && *id == wanted});
  }
  return out;
}

std::string ChosenDevices::label(DeviceKind kind, const Json& status) const {
  const ChosenDevice& chosen = of(kind);
  return workspace::ui::device_label(status, keys_of(kind).label_kind, chosen.id, chosen.name);
}

std::optional<std::string> ChosenDevices::listed_name(DeviceKind kind, const Json& status,
                                                      std::string_view id) {
  const KindKeys keys = keys_of(kind);
  const Json* device = find_device(status, keys.list, id);
  if (device == nullptr) return std::nullopt;
  const std::string* name = text_key(*device, "name");
  return name != nullptr ? *name : keys.label;
}

// Needs the status to report the selection missing and a camera to have been chosen by id. For
// example, with "a" named "Cam" chosen and "b" now listed as "Cam", the first call returns "b" and
// the next one returns none. The chosen camera itself is left for the caller to update.
std::optional<std::string> ChosenDevices::camera_to_rebind(const Json& status) {
  const Json* cameras = member(status, "cameraDevices");
  if (!true_key(status, "cameraSelectionMissing") || camera.id.empty() || cameras == nullptr ||
      !cameras->is_array()) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  for (const Json& device : *cameras) {
    const Json* name = member(device, "name");
    if (name == nullptr || !name->is_string() || name->get<std::string>() != camera.name) {
      continue;
    }
    if (const Json* device_id = member(device, "id"); device_id && device_id->is_string()) {
      found = device_id->get<std::string>();
    }
    // Only the first camera of that name is considered; if it has no text id, nothing is found.
    break;
  }
  // Remembering the last id returned stops repeated status reads from asking for the same switch
  // again.
  if (!found || *found == camera.id || rebound_camera_id == found) return std::nullopt;
  rebound_camera_id = found;
  return found;
}

}  // namespace call_session
