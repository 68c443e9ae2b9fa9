#pragma once
// The login held in memory, shared by every copy of a ControlClient.
#include <cstdint>
#include <optional>
#include <string>

namespace control {

inline constexpr std::string_view kEmailIssuer = "urn:vizoziv:email";

struct LoginSession {
  std::string access_token;
  std::string issuer;  // kEmailIssuer for e-mail logins, empty for the local test identity
  std::string client;
  std::string token_endpoint;
  // Where sign-out revokes the refresh token of a browser login (RFC 7009); none when the
  // identity service names none on its own origin.
  std::optional<std::string> revocation_endpoint;
  // Where sign-out ends the identity service's own browser session (RP-initiated logout), so
  // that the next person at this computer meets its login page; same origin rule.
  std::optional<std::string> end_session_endpoint;
  std::optional<std::string> refresh;
  std::int64_t expires_at_ms = 0;  // wall clock, Unix milliseconds
  bool persist = false;

  // A session with only an access token, valid for 7 hours and never written to disk.
  static LoginSession for_access_token(std::string token, std::int64_t now_unix_ms);
};

}  // namespace control
