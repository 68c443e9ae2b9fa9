#pragma once
// Discovery of the identity service that the sign-in configuration names, with its checks.
#include <expected>
#include <string>

#include "core/control/auth/records.hpp"
#include "core/control/control_client.hpp"
#include "core/control/sign_in_config.hpp"

namespace control::auth {

std::expected<Discovery, std::string> discover(const ControlClient& client,
                                               const Configuration& config);

}  // namespace control::auth
