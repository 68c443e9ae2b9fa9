#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/json.hpp"

namespace control {

// The integer member `key` of `object` when it is a JSON integer (not a float, even a whole one)
// that fits 64 signed bits and lies in [min, max]; nothing otherwise.
std::optional<std::int64_t> int_field_in_range(const base::json::Json& object, std::string_view key,
                                               std::int64_t min, std::int64_t max);

}  // namespace control
