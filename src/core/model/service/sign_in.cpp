/*
 * Describes the sign-in answers to the generic record reader. Each schema() holds a compile-time
 * table that pairs a wire key with the member it fills and with how its absence is treated; the
 * record codec asks the type for that table and stores values through the member pointers. The
 * schema is returned by reference, so it has to be static.
 */
#include "core/model/service/sign_in.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& Configuration::schema() {
  // "method" is defaulted but first, so the array form still needs all five places.
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&Configuration::method>("method"),
      wire::required<&Configuration::issuer>("issuer"),
      wire::required<&Configuration::client_id>("clientId"),
      wire::required<&Configuration::audience>("audience"),
      wire::required<&Configuration::development_only>("developmentOnly"),
  };
  static constexpr wire::Schema schema{"struct Configuration", fields};
  return schema;
}

// The namespace has to be spelled out: inside this member the bare name finds the one-argument
// member itself and hides the free function.
std::optional<std::size_t> Configuration::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

// A null for one of the three optional members clears it through OptionalOf and reading goes on; a
// null where a text is required is refused as the wrong type.
const wire::Schema& Discovery::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Discovery::issuer>("issuer"),
      wire::required<&Discovery::authorization_endpoint>("authorization_endpoint"),
      wire::required<&Discovery::token_endpoint>("token_endpoint"),
      wire::optional<&Discovery::revocation_endpoint>("revocation_endpoint"),
      wire::optional<&Discovery::end_session_endpoint>("end_session_endpoint"),
      wire::optional<&Discovery::scopes_supported>("scopes_supported"),
  };
  static constexpr wire::Schema schema{"struct Discovery", fields};
  return schema;
}

// The lifetime goes through read_unsigned, so 3600 is taken while the string "3600" is a type
// failure.
const wire::Schema& Token::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Token::access_token>("access_token"),
      wire::required<&Token::token_type>("token_type"),
      wire::optional<&Token::expires_in>("expires_in"),
      wire::optional<&Token::refresh_token>("refresh_token"),
      wire::optional<&Token::id_token>("id_token"),
  };
  static constexpr wire::Schema schema{"struct Token", fields};
  return schema;
}

const wire::Schema& Tokens::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Tokens::access_token>("accessToken"),
      wire::required<&Tokens::refresh_token>("refreshToken"),
      wire::required<&Tokens::expires_in>("expiresIn"),
  };
  static constexpr wire::Schema schema{"struct Tokens", fields};
  return schema;
}

const wire::Schema& Challenge::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Challenge::challenge>("challenge"),
      wire::required<&Challenge::expires_in>("expiresIn"),
      wire::required<&Challenge::retry_after>("retryAfter"),
  };
  static constexpr wire::Schema schema{"struct Challenge", fields};
  return schema;
}

}  // namespace model::service
