/*
 * Searches a schema's fields in order and returns the index of the first exact match.
 */
#include "core/model/service/key_table.hpp"

namespace model::service {

std::optional<std::size_t> field_from_str(const wire::Schema& schema, std::string_view key) {
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    if (schema.fields[i].key == key) return i;
  }
  return std::nullopt;
}

}  // namespace model::service
