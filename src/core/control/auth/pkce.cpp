#include "core/control/auth/pkce.hpp"

#include <sodium.h>

#include "core/base/base64.hpp"
#include "core/base/sodium.hpp"
#include "core/control/digest.hpp"

namespace control::auth {

std::string random_state() {
  base::ensure_sodium();
  std::uint8_t bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return base::encode_base64url(bytes);
}

std::string code_verifier() {
  return random_state();
}

std::string code_challenge(std::string_view verifier) {
  const Sha256 digest = body_digest(verifier);
  return base::encode_base64url(digest);
}

}  // namespace control::auth
