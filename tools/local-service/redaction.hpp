#pragma once
// What the request log keeps of a secret: never the secret itself. A credential in the
// Authorization header becomes a fingerprint (the same token gives the same fingerprint, so
// tests can still tell which login a request used); passwords, codes and tokens in a body
// become "[redacted]".
#include <string>

namespace local_service {

// "Bearer abc…" → "Bearer redacted-" and the first 12 hex digits of the token's SHA-256;
// "" stays "".
std::string redacted_authorization(const std::string& value);
// A JSON or form body with the values of its secret members replaced; other bodies as given.
std::string redacted_body(const std::string& body, const std::string& content_type);

}  // namespace local_service
