/*
 * Turns libsodium randomness and SHA-256 digests into URL-ready text for a browser sign-in.
 * code_verifier makes its own random_state call, so the verifier and the state are independent
 * values.
 */
#include "core/control/auth/pkce.hpp"

#include <sodium.h>

#include "core/base/base64.hpp"
#include "core/base/digest.hpp"
#include "core/base/sodium.hpp"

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
  const base::Sha256 digest = base::sha256(verifier);
  return base::encode_base64url(digest);
}

}  // namespace control::auth
