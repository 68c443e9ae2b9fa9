#pragma once
// The product window's e-mail sign-in: a code or a password, the login kept for the next start.
#include <expected>
#include <optional>
#include <string>

#include "core/control/control_client.hpp"

namespace control::auth::email_auth {

std::expected<void, std::string> sign_in(const ControlClient& client, const std::string& email,
                                         const std::string& challenge, const std::string& code,
                                         const std::optional<std::string>& password);

}  // namespace control::auth::email_auth
