#include "core/control/auth/pkce.hpp"

#include <sodium.h>

#include "core/base/digest.hpp"
#include "core/base/sodium.hpp"

namespace control::auth {

std::string base64url(const unsigned char* bytes, std::size_t size) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string random_state() {
  base::ensure_sodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return base64url(bytes, sizeof bytes);
}

std::string code_verifier() {
  return random_state();
}

std::string code_challenge(std::string_view verifier) {
  const base::Sha256 digest = base::sha256(verifier);
  return base64url(digest.data(), digest.size());
}

}  // namespace control::auth
