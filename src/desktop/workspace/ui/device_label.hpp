#pragma once
// The text naming the camera, microphone or speaker in use on the room views' device rows, read
// from the native call status.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace workspace::ui {

enum class DeviceKind : int { camera = 0, microphone = 1, speaker = 2 };

// `chosen_id` is the user's choice (empty while the system default is followed); `stored_name`
// the name kept for the kind, used when the status does not name the device.
std::string device_label(const nlohmann::ordered_json& status, DeviceKind kind,
                         std::string_view chosen_id, std::string_view stored_name);

}  // namespace workspace::ui
