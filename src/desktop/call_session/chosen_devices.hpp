#pragma once
// The camera, microphone and speaker the user chose for the call, with their names (kept to
// name a device the status no longer lists, and to find a camera that came back under a new
// id), read against the device lists of the host's status.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"

namespace call_session {

using base::json::Json;

enum class DeviceKind : std::uint8_t { Camera = 0, Microphone = 1, Speaker = 2 };

struct MediaDevice {
  std::string id;
  std::string name;
  bool selected = false;
  bool operator==(const MediaDevice&) const = default;
};

struct ChosenDevice {
  std::string id;  // empty: the system's default
  std::string name;
};

struct ChosenDevices {
  ChosenDevice camera;
  ChosenDevice microphone;
  ChosenDevice speaker;
  std::optional<std::string> rebound_camera_id;  // the camera last switched to by its name
  std::string camera_error;  // why the last camera choice failed; empty once one works
  std::string device_error;  // the same for the microphone and the speaker

  ChosenDevice& of(DeviceKind kind);
  const ChosenDevice& of(DeviceKind kind) const;
  // A new call's: back to the system's defaults.
  void forget();

  // The listed devices of `kind`, the chosen one (else the one in use) marked.
  std::vector<MediaDevice> listed(DeviceKind kind, const Json& status) const;
  std::string label(DeviceKind kind, const Json& status) const;
  // The name of the listed device of `kind` with the id (the kind's own word when unnamed);
  // none when it is not listed.
  static std::optional<std::string> listed_name(DeviceKind kind, const Json& status,
                                                std::string_view id);
  // When the status misses the chosen camera but lists one of its name under another id not
  // switched to before: that id, noted as switched to.
  std::optional<std::string> camera_to_rebind(const Json& status);
};

}  // namespace call_session
