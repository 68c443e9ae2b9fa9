/*
 * Read-only scans over JSON values, plus one copy steered by a second document. The scans take the
 * first match in stored order and pass over values of an unexpected type instead of reporting
 * them.
 */
#include "core/realtime/lookups.hpp"

namespace realtime {

using base::json::Json;

// The result points into list, so it holds only while list lives unchanged. With duplicate ids the
// earliest element wins.
const Json* find_by_id(const Json& list, std::string_view id) {
  if (!list.is_array()) return nullptr;
  for (const Json& element : list) {
    const Json* value = base::json::member(element, "id");
    if (value != nullptr && value->is_string() && value->get_ref<const std::string&>() == id)
      return &element;
  }
  return nullptr;
}

std::optional<Json> next_event_after(const std::deque<Json>& events, std::uint64_t sequence) {
  for (const Json& event : events) {
    // Stored order decides, not the smallest number: events 4, 7, 9 with sequence 4 give 7.
    const Json* number = base::json::member(event, "sequence");
    if (number != nullptr && number->is_number_unsigned() &&
        number->get<std::uint64_t>() > sequence) {
      return event;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, Json>> receipt_entry(const Json& doc, std::string_view key) {
  const Json* receipts = base::json::member(doc, "receipts");
  if (receipts == nullptr || !receipts->is_object()) return std::nullopt;
  const Json* receipt = base::json::member(*receipts, key);
  if (receipt == nullptr) return std::nullopt;
  return std::pair<std::string, Json>(std::string(key), *receipt);
}

void copy_present_keys(std::initializer_list<std::string_view> keys, const Json& probe,
                       const Json& source, Json& output) {
  for (const std::string_view key : keys) {
    const Json* present = base::json::member(probe, key);
    // Only null or absence skips a key; a probe value of false or 0 still copies.
    if (present == nullptr || present->is_null()) continue;
    output[std::string(key)] = base::json::member_or_null(source, key);
  }
}

}  // namespace realtime
