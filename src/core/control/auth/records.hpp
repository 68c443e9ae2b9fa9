#pragma once
// The answers the sign-in reads: the identity service's discovery document and token answer, the
// e-mail sign-in's code challenge and tokens, and the saved-login record. Stand-in readers until
// the strict record readers take them over: required members and their kinds only.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.hpp"

namespace control::auth {

struct Discovery {
  std::string issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;

  static std::optional<Discovery> from_json(const base::json::Json& value);
};

struct Token {
  std::string access_token;
  std::string token_type;
  std::optional<std::string> refresh_token;
  std::optional<std::uint64_t> expires_in;  // seconds; 300 when absent

  static std::optional<Token> from_json(const base::json::Json& value);
};

// The saved-login file's record {"issuer", "client", "refresh"}.
struct Saved {
  std::string issuer;
  std::string client;
  std::string refresh;

  static std::optional<Saved> from_json(const base::json::Json& value);
};

}  // namespace control::auth

namespace control::email_auth {

struct Challenge {
  std::string challenge;
  std::int64_t expires_in = 0;
  std::int64_t retry_after = 0;

  static std::optional<Challenge> from_json(const base::json::Json& value);
};

struct Tokens {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;

  static std::optional<Tokens> from_json(const base::json::Json& value);
};

}  // namespace control::email_auth
