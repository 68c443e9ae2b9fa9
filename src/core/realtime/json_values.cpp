/*
 * Forwards the shared realtime value rules to the base JSON helpers, adding no logic of its own.
 */
#include "core/realtime/json_values.hpp"

namespace realtime {

std::uint64_t string_to_u64(const base::json::Json& value) {
  return base::json::read_counter(value);
}

std::optional<base::json::Json> remove_key(base::json::Json& object, std::string_view key) {
  return base::json::take_member(object, key);
}

}  // namespace realtime
