#pragma once
#include <cstddef>
#include <string_view>

namespace control {

// The local literacy mark record's keys.
struct Mark {
  static constexpr std::size_t kUnknownField = 7;
  // "seq" 0, "hanzi" 1, "correct" 2, "ms" 3, "attempt" 4, "flipped" 5, "at" 6; any other key 7
  // (its value is skipped). Exact, case-sensitive comparison.
  static std::size_t field_from_str(std::string_view key);
};

}  // namespace control
