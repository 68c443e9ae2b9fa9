/*
 * Rewrites header values and bodies so that credentials do not stand in them. A body is treated as
 * a form by its content type, else as JSON, and if it cannot be parsed it is searched for secret
 * names as plain text. The three ways share one list of names, matched with their case. A body in
 * which nothing secret is found comes back exactly as given.
 */
#include "redaction.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "json_text.hpp"
#include "limits.hpp"

namespace local_service {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kRedacted = "[redacted]";

// Member and form field names whose values are credentials.
constexpr std::array<std::string_view, 11> kSecretNames = {
    "password",      "oidcPassword",  "code",        "code_verifier",
    "refreshToken",  "refresh_token", "accessToken", "access_token",
    "client_secret", "id_token",      "token"};

bool is_secret(std::string_view name) {
  return std::find(kSecretNames.begin(), kSecretNames.end(), name) != kSecretNames.end();
}

std::string fingerprint(std::string_view secret) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(secret.data(), secret.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  // Six bytes at two digits each give the 12 characters of a fingerprint.
  for (unsigned int i = 0; i < 6 && i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Replaces secret members at any depth; true when one was found.
bool redact(Json& value) {
  bool found = false;
  if (value.is_object()) {
    for (auto& [name, member] : value.items()) {
      // A null member stays, as it holds no value. A secret member that is an object or array is
      // replaced whole, without a look inside.
      if (is_secret(name) && !member.is_null()) {
        member = kRedacted;
        found = true;
      } else {
        // The call stands before `||`, so it still runs when a secret was found earlier; the other
        // order would skip the remaining members.
        found = redact(member) || found;
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) found = redact(item) || found;
  }
  return found;
}

}  // namespace

std::string redacted_authorization(const std::string& value) {
  if (value.empty()) return value;
  const auto space = value.find(' ');
  // Without a space the whole value counts as the credential, so a bare token is fingerprinted
  // too, not kept as a scheme.
  const std::string scheme = space == std::string::npos ? "" : value.substr(0, space);
  const std::string_view credential = space == std::string::npos
                                          ? std::string_view(value)
                                          : std::string_view(value).substr(space + 1);
  return (scheme.empty() ? "" : scheme + " ") + "redacted-" + fingerprint(credential);
}

std::string redacted_body(const std::string& body, const std::string& content_type) {
  if (body.empty()) return body;  // most requests: nothing to parse
  // Only the start is compared, so a "; charset=utf-8" after the type does not matter.
  if (content_type.rfind("application/x-www-form-urlencoded", 0) == 0) {
    // Field by field, in the order sent; only the values of secret fields change.
    std::string out;
    bool found = false;
    // `<=` gives one more round for the empty field after a closing '&', so "a=1&" keeps its last
    // character.
    for (std::size_t at = 0; at <= body.size();) {
      auto end = body.find('&', at);
      if (end == std::string::npos) end = body.size();
      const std::string field = body.substr(at, end - at);
      const auto equals = field.find('=');
      // The name is decoded just for the comparison, so "pass%77ord" is known as "password"; the
      // output keeps the spelling sent.
      const std::string name = httplib::detail::decode_url(field.substr(0, equals), true);
      if (at > 0) out += '&';
      if (equals != std::string::npos && is_secret(name)) {
        out += field.substr(0, equals + 1) + std::string(kRedacted);
        found = true;
      } else {
        out += field;
      }
      at = end + 1;
    }
    return found ? out : body;
  }
  Json value = parse_bounded_json(body, static_cast<int>(limits::kJsonDepth));
  if (value.is_discarded()) {
    // Not JSON the service could read: kept only when it names no secret at all.
    for (std::string_view name : kSecretNames)
      if (body.find(name) != std::string::npos) return std::string(kRedacted);
    return body;
  }
  // Only a body with a secret is written anew, which may change its spacing; the ordered type
  // keeps its members in their order.
  if (!redact(value)) return body;
  return value.dump();
}

}  // namespace local_service
