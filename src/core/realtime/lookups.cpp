#include "core/realtime/lookups.hpp"

#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/queries.hpp"

namespace realtime {

using base::json::Json;

std::optional<Json> next_event_after(const std::deque<Json>& events, std::uint64_t sequence) {
  for (const Json& event : events) {
    const Json* number = document::member(event, "sequence");
    if (number != nullptr && number->is_number_unsigned() &&
        number->get<std::uint64_t>() > sequence) {
      return event;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, Json>> receipt_entry(const Json& doc, std::string_view key) {
  const Json* receipts = document::member(doc, "receipts");
  if (receipts == nullptr || !receipts->is_object()) return std::nullopt;
  const Json* receipt = document::member(*receipts, key);
  if (receipt == nullptr) return std::nullopt;
  return std::pair<std::string, Json>(std::string(key), *receipt);
}

void copy_present_keys(std::initializer_list<std::string_view> keys, const Json& probe,
                       const Json& source, Json& output) {
  for (const std::string_view key : keys) {
    const Json* present = document::member(probe, key);
    if (present == nullptr || present->is_null()) continue;
    output[std::string(key)] = document::member_or_null(source, key);
  }
}

}  // namespace realtime
