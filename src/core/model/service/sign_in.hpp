#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/wire/front_end.hpp"

// The answers a user meets while signing in: the service's sign-in configuration, the identity
// provider's discovery document and token answer (snake_case keys of the standards), and the
// service's e-mail sign-in answers (camelCase). Values are kept as sent; the sign-in code checks
// them after reading. Tokens are secrets: never log or show them.
namespace model::service {

// GET "v1/auth/config".
struct Configuration : wire::Readable<Configuration> {
  std::string method;  // empty when absent; only "email" selects e-mail sign-in
  std::string issuer;
  std::string client_id;
  std::string audience;
  bool development_only = false;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Configuration&) const = default;
};

// "{issuer}/.well-known/openid-configuration": the three members the client uses.
struct Discovery : wire::Readable<Discovery> {
  std::string issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::optional<std::string> revocation_endpoint;   // RFC 7009, when the provider has one
  std::optional<std::string> end_session_endpoint;  // RP-initiated logout, when it has one
  // Whether "offline_access" is among them decides how a refresh token is asked for.
  std::optional<std::vector<std::string>> scopes_supported;

  static const wire::Schema& schema();
  bool operator==(const Discovery&) const = default;
};

// The identity provider's token endpoint answer.
struct Token : wire::Readable<Token> {
  std::string access_token;
  std::string token_type;
  std::optional<std::uint64_t> expires_in;  // seconds
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;  // a code exchange's, whose claims carry the nonce

  static const wire::Schema& schema();
  bool operator==(const Token&) const = default;
};

// "v1/auth/email/verify", "v1/auth/email/password" and "v1/auth/email/refresh".
struct Tokens : wire::Readable<Tokens> {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;  // seconds

  static const wire::Schema& schema();
  bool operator==(const Tokens&) const = default;
};

// "v1/auth/email/code": the service has mailed a sign-in code.
struct Challenge : wire::Readable<Challenge> {
  std::string challenge;
  std::uint64_t expires_in = 0;   // seconds
  std::uint64_t retry_after = 0;  // seconds

  static const wire::Schema& schema();
  bool operator==(const Challenge&) const = default;
};

}  // namespace model::service
