#pragma once
// E-mail sign-in against the classroom service itself: a one-time code or a password, the
// service's own short-lived tokens, setting a password, restoring at start and revoking at
// sign-out.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/control/auth/records.hpp"
#include "core/control/control_client.hpp"

namespace control::auth::email_auth {

using Challenge = model::service::Challenge;
using Tokens = model::service::Tokens;

std::expected<Challenge, std::string> request_code(const ControlClient& client,
                                                   const std::string& email);

// With a password it signs in by password (challenge and code unused), otherwise by code.
std::expected<void, std::string> verify(const ControlClient& client, const std::string& email,
                                        const std::string& challenge, const std::string& code,
                                        const std::optional<std::string>& password, bool keep);

// Both tokens exactly 43 bytes, lifetime 1 to 900 seconds; checked before anything changes.
std::expected<void, std::string> check_tokens(LoginSession& session, const Tokens& tokens,
                                              std::int64_t now_unix_ms);

std::expected<void, std::string> set_password(const ControlClient& client,
                                              const std::string& password);

// The restore at start of a saved e-mail login: true when a login was restored. A refresh
// token the service no longer knows (401) removes the saved file.
std::expected<bool, std::string> refresh_tokens(const ControlClient& client, const Saved& saved);

std::expected<void, std::string> logout(const ControlClient& client,
                                        const std::string& refresh_token);

}  // namespace control::auth::email_auth
