/*
 * Finds a key by linear search in a fixed table, so the table's order is the numbering callers get
 * back.
 */
#include "core/control/mark_fields.hpp"

#include <array>

namespace control {

std::size_t Mark::field_from_str(std::string_view key) {
  static constexpr std::array<std::string_view, 7> fields = {"seq",     "hanzi",   "correct", "ms",
                                                             "attempt", "flipped", "at"};
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == key) return i;
  return kUnknownField;
}

}  // namespace control
