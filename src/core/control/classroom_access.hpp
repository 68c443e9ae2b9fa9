#pragma once
#include <string_view>

#include "core/control/control_client.hpp"

namespace control {

// Whether the service has definitely refused the signed-in user access to the class at `path`
// (a service path under "v1/tenants/"): only a 403 whose JSON body has "code": "FORBIDDEN" is a
// yes. A bad path, no login, no answer or any other answer is a no, so an outage never ends a
// class. One GET at most, without retry or idempotency key.
bool check_classroom_access(const ControlClient& client, std::string_view path);

}  // namespace control
