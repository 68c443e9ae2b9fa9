#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Base64 of RFC 4648: the standard alphabet with "=" padding in its one canonical form, and the
// URL-safe alphabet without padding.
namespace base {

// The bytes of a canonical text; nothing when padding is missing or surplus, a character lies
// outside the alphabet, or the unused trailing bits are not zero.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
std::string encode_base64(std::span<const std::uint8_t> bytes);
inline std::string encode_base64(std::string_view bytes) {
  return encode_base64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}
// The URL-safe alphabet ("-" and "_"), no padding.
std::string encode_base64url(std::span<const std::uint8_t> bytes);

}  // namespace base
