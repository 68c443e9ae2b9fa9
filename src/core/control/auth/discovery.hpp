#pragma once
// Discovery of the identity service that the sign-in configuration names, with its checks.
#include <expected>
#include <string>

#include "core/control/auth/records.hpp"
#include "core/control/control_client.hpp"
#include "core/control/sign_in_config.hpp"

namespace control::auth {

// The issuer must be the configured one and every endpoint on its origin; a revocation or
// end-session endpoint elsewhere is left out of the answer.
std::expected<Discovery, std::string> discover(const ControlClient& client,
                                               const Configuration& config);

}  // namespace control::auth
