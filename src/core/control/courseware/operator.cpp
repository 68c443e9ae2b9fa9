/*
 * Picks the student who may operate the courseware out of a participant list. The two helpers
 * count a missing key or a value of another type as no match, so malformed entries are passed over
 * instead of raising an error.
 */
#include "core/control/courseware/operator.hpp"

namespace control::courseware {
namespace {

bool text_is(const base::json::Json& object, const char* key, std::string_view text) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() &&
         found->get_ref<const std::string&>() == text;
}

bool is_true(const base::json::Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

std::optional<std::string> editing_student(const base::json::Json& participants) {
  if (!participants.is_array()) return std::nullopt;
  for (const auto& entry : participants) {
    if (!entry.is_object()) continue;
    if (text_is(entry, "role", "student") && text_is(entry, "status", "present") &&
        is_true(entry, "canWriteBoard") && is_true(entry, "canEditMaterials")) {
      const auto id = entry.find("id");
      // The first match decides: without a text id the search ends, even if a later student
      // qualifies.
      if (id == entry.end() || !id->is_string()) return std::nullopt;
      return id->get<std::string>();
    }
  }
  return std::nullopt;
}

}  // namespace control::courseware
