/*
 * Filters roster entries in steps: roster_entry_role picks positions by role and
 * roster_entry_status narrows such a list, so both must be given the same entries.
 * roster_entry_participant stands apart and collects ids from an object's values. A missing or
 * non-string member simply fails the test.
 */
#include "core/literacy/filters.hpp"

namespace literacy {
namespace {

// The member's text when the value is an object holding a string under exactly that key.
const std::string* text_member(const Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return nullptr;
  // This points into the document, so callers compare or copy the text at once and never keep the
  // pointer.
  return &it->get_ref<const std::string&>();
}

bool text_is(const Json& value, const char* key, std::string_view expected) {
  const std::string* text = text_member(value, key);
  return text != nullptr && *text == expected;
}

}  // namespace

std::vector<std::size_t> roster_entry_role(std::span<const Json> entries) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (text_is(entries[i], "role", "student")) kept.push_back(i);
  }
  return kept;
}

std::vector<std::size_t> roster_entry_status(std::span<const Json> entries,
                                             std::span<const std::size_t> positions) {
  std::vector<std::size_t> kept;
  for (const std::size_t i : positions) {
    // Positions past the end are dropped, so a list from a longer roster cannot read outside
    // entries.
    if (i < entries.size() && text_is(entries[i], "status", "present")) kept.push_back(i);
  }
  return kept;
}

std::vector<std::string> roster_entry_participant(const Json& object) {
  std::vector<std::string> ids;
  if (!object.is_object()) return ids;
  for (const auto& [key, entry] : object.items()) {
    if (const std::string* id = text_member(entry, "participantId")) ids.push_back(*id);
  }
  return ids;
}

}  // namespace literacy
