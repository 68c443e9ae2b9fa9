#pragma once
// Reading the call host's status document without ever adding to it.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.hpp"

namespace call_session {

inline const base::json::Json* member(const base::json::Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// A JSON integer that is not negative (a parsed document holds it unsigned, a built one may not).
inline std::optional<std::uint64_t> unsigned_of(const base::json::Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

inline std::optional<std::uint64_t> unsigned_key(const base::json::Json& value, const char* key) {
  const auto* found = member(value, key);
  return found == nullptr ? std::nullopt : unsigned_of(*found);
}

inline bool true_key(const base::json::Json& value, const char* key) {
  const auto* found = member(value, key);
  return found != nullptr && found->is_boolean() && found->get<bool>();
}

inline const std::string* text_key(const base::json::Json& value, const char* key) {
  const auto* found = member(value, key);
  return found != nullptr && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace call_session
