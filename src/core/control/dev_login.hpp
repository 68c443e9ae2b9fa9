#pragma once
// The local test identities of a development service on this machine.
#include <expected>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"

namespace control {

// Signs the client in as "teacher" or "student" without a password; only a development service
// on a loopback host allows it. The login is kept in memory only.
std::expected<void, std::string> dev_login(const ControlClient& client, std::string_view role);

}  // namespace control
