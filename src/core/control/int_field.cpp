/*
 * Reads one bounded integer out of a JSON object, turning each mismatch, from a non-object to a
 * value out of range, into an empty result.
 */
#include "core/control/int_field.hpp"

#include <limits>

namespace control {

std::optional<std::int64_t> int_field_in_range(const base::json::Json& object, std::string_view key,
                                               std::int64_t min, std::int64_t max) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(std::string(key));
  if (found == object.end()) return std::nullopt;
  std::int64_t value = 0;
  if (found->is_number_unsigned()) {
    const auto u = found->get<std::uint64_t>();
    // Checked before the cast: 9223372036854775808 would otherwise turn negative and could pass a
    // range whose minimum is negative.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    value = static_cast<std::int64_t>(u);
  } else if (found->is_number_integer()) {
    value = found->get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace control
