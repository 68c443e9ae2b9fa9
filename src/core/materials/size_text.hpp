#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace materials {

// A file size as the asset service writes it: an optional "+", then decimal digits only, at
// most 2^64 - 1.
std::optional<std::uint64_t> parse_size(std::string_view text);

}  // namespace materials
