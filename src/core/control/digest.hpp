#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace control {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256(std::span<const std::uint8_t> bytes);
// The SHA-256 of a text's UTF-8 bytes.
Sha256 body_digest(std::string_view text);
// Lower-case hexadecimal digits of the bytes.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace control
