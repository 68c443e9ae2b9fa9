#pragma once
// Whole numbers read from text written by people or peers, digit by digit and bounded.
#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Decimal digits after an optional "+", as an unsigned 32-bit number; none for anything else
// (no sign but "+", no blank, nothing over 4294967295).
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace base
