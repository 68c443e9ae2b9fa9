/*
 * Hashes bytes with SHA-256, either in one call through libsodium or piece by piece through an
 * OpenSSL context, and writes bytes as hexadecimal text. A Sha256Stream owns its context from
 * constructor to destructor and takes its update calls before a single finish; nothing sets the
 * context up again, so another digest needs a new object.
 */
#include "core/base/digest.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include "core/base/sodium.hpp"

namespace base {

Sha256 sha256(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  Sha256 out{};
  crypto_hash_sha256(out.data(), bytes.data(), bytes.size());
  return out;
}

Sha256 sha256(std::string_view text) {
  return sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
}

Sha256Stream::~Sha256Stream() {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

Sha256 Sha256Stream::finish() {
  Sha256 out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), out.data(), &length);
  return out;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    // The high four bits come first, so 0xA7 becomes "a7".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace base
