/*
 * Parses through the 64-bit counter parser, then narrows: 4294967295 passes, 4294967296 gives none
 * instead of wrapping to 0.
 */
#include "core/base/decimal.hpp"

#include <limits>

#include "core/base/json.hpp"

namespace base {

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  const auto value = json::parse_counter(text);
  if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace base
