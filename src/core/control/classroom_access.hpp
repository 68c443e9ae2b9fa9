#pragma once
// Whether the service has definitely refused the signed-in user a class they are in.
#include <string_view>

#include "core/control/control_client.hpp"

namespace control {

// One GET of `path` (under "v1/tenants/") with the bearer token: true only for a 403 whose body
// is an object with "code" exactly "FORBIDDEN". Every failure (bad path, no login, no answer,
// any other status or body) is false, so an outage alone never ends a class.
bool check_classroom_access(const ControlClient& client, std::string_view path);

}  // namespace control
