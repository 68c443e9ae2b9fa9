#pragma once
// The user's device choices of a call host: kept for the next call when chosen before one, and
// an empty id follows the system's default. Entries only.
#include <cstdint>
#include <string>

namespace native::call {

struct DeviceChoices {
  std::string camera;
  std::string microphone;
  std::string speaker;
  std::int64_t listed_at = 0;  // the last listing of the devices, on the host's clock
};

}  // namespace native::call
