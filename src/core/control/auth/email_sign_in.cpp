/*
 * Hands an e-mail sign-in on to verify with keep fixed to true, so the session is marked to
 * persist; a password, when present, takes precedence over the code.
 */
#include "core/control/auth/email_sign_in.hpp"

#include "core/control/auth/email_auth.hpp"

namespace control::auth::email_auth {

std::expected<void, std::string> sign_in(const ControlClient& client, const std::string& email,
                                         const std::string& challenge, const std::string& code,
                                         const std::optional<std::string>& password) {
  return verify(client, email, challenge, code, password, /*keep=*/true);
}

}  // namespace control::auth::email_auth
