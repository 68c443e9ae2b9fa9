/*
 * Applies the user's choice of device to the running call and records it only when the backend
 * accepts it. A device must be in the current status list before the backend is asked. After an
 * attempt, the status is applied again and observers are told, whether or not it worked.
 */
#include "desktop/call_session/media_session.hpp"

#include "desktop/gui/app/context_impl.hpp"

namespace call_session {

std::vector<MediaDevice> MediaSession::devices(DeviceKind kind) const {
  return chosen.listed(kind, status);
}

std::string MediaSession::device_label(DeviceKind kind) const {
  return chosen.label(kind, status);
}

void MediaSession::select_device(DeviceKind kind, const std::string& device_id, Cx& cx) {
  if (kind == DeviceKind::Camera) {
    select_camera(device_id, cx);
    return;
  }
  const char* word = kind == DeviceKind::Microphone ? "麦克风" : "扬声器";
  const std::optional<std::string> name = ChosenDevices::listed_name(kind, status, device_id);
  if (!name) {
    chosen.device_error = std::string(word) + "已断开，请重新选择";
    changed(cx);
    return;
  }
  bool taken = false;
  if (call) {
    const Answer answer = kind == DeviceKind::Microphone
                              ? call->backend->select_microphone(device_id)
                              : call->backend->select_speaker(device_id);
    // A failed answer and an answer of false both count as refused, and the earlier choice then
    // stays stored.
    taken = answer && *answer;
  }
  if (taken) {
    chosen.of(kind) = {device_id, *name};
    chosen.device_error.clear();
  } else {
    chosen.device_error = std::string("切换") + word + "失败，请检查设备连接或占用情况";
  }
  apply_status(cx);
  changed(cx);
}

void MediaSession::select_camera(const std::string& device_id, Cx& cx) {
  const std::optional<std::string> name =
      ChosenDevices::listed_name(DeviceKind::Camera, status, device_id);
  if (!name) {
    chosen.camera_error = "摄像头已断开，请重新选择";
    changed(cx);
    return;
  }
  bool taken = false;
  if (call) {
    const Answer answer = call->backend->select_camera(device_id);
    taken = answer && *answer;
  }
  if (taken) {
    // The name is stored with the id because camera_to_rebind later finds a returning camera by
    // it.
    chosen.camera = {device_id, *name};
    chosen.camera_error.clear();
    // The previous camera's last picture must not stay up.
    for (auto it = frames.begin(); it != frames.end();) {
      // The key's second part is the user id, so only the local user's pictures go, in whatever
      // room they are held.
      if (it->first.second == user_id) {
        // The image is released before the erase, which destroys the entry that holds it.
        release(cx, it->second.image);
        it = frames.erase(it);
      } else {
        ++it;
      }
    }
  } else {
    chosen.camera_error = "切换摄像头失败，请检查设备连接或占用情况";
  }
  apply_status(cx);
  changed(cx);
}

}  // namespace call_session
