/*
 * Wraps OpenSSL's EVP and RAND calls so that binary data goes in and out as strings. Hex is built
 * on the random bytes, and the URL form of base64 on the plain one. Both Ed25519 functions rebuild
 * the key from its seed on every call and free it on return.
 */
#include "crypto/crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace local_service::crypto {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Null when OpenSSL refuses the seed, for instance because it is not 32 bytes long; both callers
// test for that before they use the key.
Key private_key(std::string_view seed) {
  return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(seed.data()),
                                          seed.size()),
             &EVP_PKEY_free);
}

}  // namespace

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random source");
  return out;
}

std::string random_hex(std::size_t bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes);
  for (const char c : random_bytes(bytes)) {
    // A plain char may be signed, and a negative value would index outside digits. 0xAF gives 10
    // and 15, so "af".
    const auto b = static_cast<unsigned char>(c);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock also writes a closing NUL, hence the extra byte, which the resize drops: 5
  // bytes need 4 * 2 + 1 = 9, and 8 characters remain.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string base64url(std::string_view bytes) {
  std::string text = base64(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  // The single byte 0xFF is "/w==" in plain base64 and ends up as "_w".
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return text;
}

std::string ed25519_public_key(std::string_view seed) {
  const Key key = private_key(seed);
  std::string out(32, '\0');
  std::size_t length = out.size();
  if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(out.data()),
                                          &length) != 1)
    throw std::runtime_error("cannot derive an Ed25519 public key");
  out.resize(length);
  return out;
}

std::string ed25519_sign(std::string_view seed, std::string_view message) {
  const Key key = private_key(seed);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  // Ed25519 hashes the message itself, so the digest argument is null and the whole message goes
  // through one EVP_DigestSign call. The null tests come first because the later calls use both
  // pointers.
  if (!key || !context ||
      EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw std::runtime_error("cannot sign with Ed25519");
  signature.resize(length);
  return signature;
}

}  // namespace local_service::crypto
