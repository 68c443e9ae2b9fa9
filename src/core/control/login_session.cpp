/*
 * Builds a session around a bare access token, leaving the other fields at their defaults.
 */
#include "core/control/login_session.hpp"

namespace control {

LoginSession LoginSession::for_access_token(std::string token, std::int64_t now_unix_ms) {
  LoginSession session;
  session.access_token = std::move(token);
  session.expires_at_ms = now_unix_ms + 25'200'000;
  return session;
}

}  // namespace control
