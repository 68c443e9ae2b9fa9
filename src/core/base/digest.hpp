#pragma once
// SHA-256 (libsodium) and the lower-case hexadecimal form of digests.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256(std::span<const std::uint8_t> bytes);
// The SHA-256 of a text's UTF-8 bytes.
Sha256 sha256(std::string_view text);
// SHA-256 fed piece by piece, for files streamed through a buffer (OpenSSL, which uses the
// processor's SHA instructions where it has them).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  Sha256 finish();

 private:
  void* context_;
};

// Lower-case hexadecimal digits of the bytes.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace base
