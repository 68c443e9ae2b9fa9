#pragma once
// The identity service's token endpoint: the exchange of an authorization code or a refresh
// token, and the checks that turn its answer into the session's token.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "core/control/auth/records.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kTokenAnswerLimit = 64 * 1024;
inline constexpr std::size_t kRevocationAnswerLimit = 16 * 1024;  // read only to end the answer

std::expected<Token, std::string> exchange_token(const ControlClient& client,
                                                 const std::string& token_endpoint,
                                                 const FormPairs& pairs);

// Revokes a refresh token at the identity service's revocation endpoint (RFC 7009) as a public
// client; an error text when the service cannot be reached or does not answer 2xx.
std::expected<void, std::string> revoke_refresh_token(const ControlClient& client,
                                                      const std::string& revocation_endpoint,
                                                      const std::string& client_id,
                                                      const std::string& refresh_token);

// Checks the whole answer first, then sets the access token, the expiry (now + lifetime) and,
// when the answer has one, the refresh token.
std::expected<void, std::string> apply_token(LoginSession& session, const Token& token,
                                             std::int64_t now_unix_ms);

}  // namespace control::auth
