#pragma once
// The service's few signing and encoding steps over OpenSSL, shared by its routes, its event relay
// and its Janus child: each class's identity proofs, the feed ids and the test update package are
// all Ed25519 over a 32-byte seed.
#include <cstddef>
#include <string>
#include <string_view>

namespace local_service::crypto {

// Throws std::runtime_error when the system has no random source.
std::string random_bytes(std::size_t count);
std::string random_hex(std::size_t bytes);

std::string base64(std::string_view bytes);
// "-" and "_" for "+" and "/", no padding: fits ids and URLs.
std::string base64url(std::string_view bytes);

// The 32-byte public key and the 64-byte signature of a 32-byte private seed; both throw
// std::runtime_error when OpenSSL refuses the seed.
std::string ed25519_public_key(std::string_view seed);
std::string ed25519_sign(std::string_view seed, std::string_view message);

}  // namespace local_service::crypto
