#include "desktop/call_session/media_session.hpp"

#include "desktop/call_session/status_keys.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/workspace/ui/device_label.hpp"

namespace call_session {
namespace {

struct KindKeys {
  const char* list;
  const char* selected;
  const char* label;
};

KindKeys keys_of(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Camera:
      return {"cameraDevices", "cameraSelectedId", "摄像头"};
    case DeviceKind::Microphone:
      return {"micDevices", "micSelectedId", "麦克风"};
    case DeviceKind::Speaker:
      break;
  }
  return {"speakerDevices", "speakerSelectedId", "扬声器"};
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

std::vector<MediaDevice> MediaSession::devices(DeviceKind kind) const {
  const KindKeys keys = keys_of(kind);
  std::vector<MediaDevice> out;
  const Json* list = member(status, keys.list);
  if (list == nullptr || !list->is_array()) return out;
  const std::string& chosen = kind == DeviceKind::Camera       ? camera_id
                              : kind == DeviceKind::Microphone ? microphone_id
                                                               : speaker_id;
  const std::string* in_use = text_key(status, keys.selected);
  const std::string_view wanted = !chosen.empty()     ? std::string_view(chosen)
                                  : in_use != nullptr ? std::string_view(*in_use)
                                                      : std::string_view();
  for (const Json& device : *list) {
    const std::string* id = text_key(device, "id");
    if (id == nullptr) continue;
    const std::string* name = text_key(device, "name");
    out.push_back({*id, name != nullptr ? *name : keys.label, !id->empty() && *id == wanted});
  }
  return out;
}

std::string MediaSession::device_label(DeviceKind kind) const {
  using workspace::ui::device_label;
  switch (kind) {
    case DeviceKind::Camera:
      return device_label(status, workspace::ui::DeviceKind::camera, camera_id, camera_name);
    case DeviceKind::Microphone:
      return device_label(status, workspace::ui::DeviceKind::microphone, microphone_id,
                          microphone_name);
    case DeviceKind::Speaker:
      break;
  }
  return device_label(status, workspace::ui::DeviceKind::speaker, speaker_id, speaker_name);
}

void MediaSession::select_device(DeviceKind kind, const std::string& device_id, Cx& cx) {
  if (kind == DeviceKind::Camera) {
    select_camera(device_id, cx);
    return;
  }
  const KindKeys keys = keys_of(kind);
  const Json* device = find_device(status, keys.list, device_id);
  if (device == nullptr) {
    device_error = std::string(keys.label) + "已断开，请重新选择";
    changed(cx);
    return;
  }
  const std::string* listed_name = text_key(*device, "name");
  const std::string name = listed_name != nullptr ? *listed_name : keys.label;
  bool taken = false;
  if (call) {
    const Answer answer = kind == DeviceKind::Microphone
                              ? call->backend->select_microphone(device_id)
                              : call->backend->select_speaker(device_id);
    taken = answer && *answer;
  }
  if (taken) {
    (kind == DeviceKind::Microphone ? microphone_id : speaker_id) = device_id;
    (kind == DeviceKind::Microphone ? microphone_name : speaker_name) = name;
    device_error.clear();
  } else {
    device_error = std::string("切换") + keys.label + "失败，请检查设备连接或占用情况";
  }
  apply_status(cx);
  changed(cx);
}

void MediaSession::select_camera(const std::string& device_id, Cx& cx) {
  const Json* device = find_device(status, "cameraDevices", device_id);
  if (device == nullptr) {
    camera_error = "摄像头已断开，请重新选择";
    changed(cx);
    return;
  }
  const std::string* listed_name = text_key(*device, "name");
  const std::string name = listed_name != nullptr ? *listed_name : "摄像头";
  bool taken = false;
  if (call) {
    const Answer answer = call->backend->select_camera(device_id);
    taken = answer && *answer;
  }
  if (taken) {
    camera_id = device_id;
    camera_name = name;
    camera_error.clear();
    // The previous camera's last picture must not stay up.
    for (auto it = frames.begin(); it != frames.end();) {
      if (it->first.second == user_id) {
        release(cx, it->second.image);
        it = frames.erase(it);
      } else {
        ++it;
      }
    }
  } else {
    camera_error = "切换摄像头失败，请检查设备连接或占用情况";
  }
  apply_status(cx);
  changed(cx);
}

}  // namespace call_session
