/*
 * Turns parsed JSON into typed records, answering nullopt as soon as a required member is missing
 * or of the wrong type. Each from_json first makes sure it has an object, then looks members up
 * through the shared helpers, so a half-filled record is never returned. Unknown members are
 * ignored. Only the shape is checked here; limits such as token length are left to callers like
 * check_tokens.
 */
#include "core/control/auth/records.hpp"

namespace control {
namespace {

using base::json::Json;

// The pointer refers into object, so it is valid only as long as that value lives unchanged.
const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool read_text(const Json& object, const char* key, std::string& out) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool read_whole(const Json& object, const char* key, std::int64_t& out) {
  const Json* value = member(object, key);
  if (!value || !value->is_number_integer()) return false;
  // Integers above INT64_MAX are held as unsigned and would turn negative in the cast:
  // 9223372036854775808 is refused, 9223372036854775807 passes. Negative values take the other
  // branch and are accepted.
  if (value->is_number_unsigned()) {
    const auto wide = value->get<std::uint64_t>();
    if (wide > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = static_cast<std::int64_t>(wide);
  } else {
    out = value->get<std::int64_t>();
  }
  return true;
}

}  // namespace

namespace auth {

std::optional<Discovery> Discovery::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Discovery d;
  if (!read_text(value, "issuer", d.issuer) ||
      !read_text(value, "authorization_endpoint", d.authorization_endpoint) ||
      !read_text(value, "token_endpoint", d.token_endpoint))
    return std::nullopt;
  return d;
}

std::optional<Token> Token::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Token t;
  if (!read_text(value, "access_token", t.access_token) ||
      !read_text(value, "token_type", t.token_type))
    return std::nullopt;
  // An absent member and an explicit null mean the same and leave the field at its default, while
  // any other non-string rejects the whole token.
  if (const Json* refresh = member(value, "refresh_token"); refresh && !refresh->is_null()) {
    if (!refresh->is_string()) return std::nullopt;
    t.refresh_token = refresh->get<std::string>();
  }
  if (const Json* expires = member(value, "expires_in"); expires && !expires->is_null()) {
    // A negative or fractional lifetime, such as -1 or 3600.5, fails here.
    if (!expires->is_number_unsigned()) return std::nullopt;
    t.expires_in = expires->get<std::uint64_t>();
  }
  return t;
}

std::optional<Saved> Saved::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Saved s;
  if (!read_text(value, "issuer", s.issuer) || !read_text(value, "client", s.client) ||
      !read_text(value, "refresh", s.refresh))
    return std::nullopt;
  return s;
}

}  // namespace auth

namespace email_auth {

std::optional<Challenge> Challenge::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Challenge c;
  if (!read_text(value, "challenge", c.challenge) ||
      !read_whole(value, "expiresIn", c.expires_in) ||
      !read_whole(value, "retryAfter", c.retry_after))
    return std::nullopt;
  return c;
}

std::optional<Tokens> Tokens::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Tokens t;
  if (!read_text(value, "accessToken", t.access_token) ||
      !read_text(value, "refreshToken", t.refresh_token) ||
      !read_whole(value, "expiresIn", t.expires_in))
    return std::nullopt;
  return t;
}

}  // namespace email_auth
}  // namespace control
