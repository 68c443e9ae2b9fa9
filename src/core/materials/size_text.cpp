/*
 * Reads decimal text into 64 bits, refusing empty, non-digit or overflowing input instead of
 * wrapping.
 */
#include "core/materials/size_text.hpp"

#include <limits>

namespace materials {

std::optional<std::uint64_t> parse_size(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying: with value 1844674407370955161, digit 5 reaches the maximum
    // exactly, while digit 6 lowers the bound to 1844674407370955160 and is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace materials
