#pragma once
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/json.hpp"

// Small lookups over classroom documents and event buffers that several realtime steps share.
namespace realtime {

// The first element of the list whose "id" is a text equal to id; nothing when there is none or
// the value is not a list.
const base::json::Json* find_by_id(const base::json::Json& list, std::string_view id);

// A copy of the oldest event whose "sequence" is an unsigned JSON integer above `sequence`;
// events numbered by text, negative or fractional numbers are passed over.
std::optional<base::json::Json> next_event_after(const std::deque<base::json::Json>& events,
                                                 std::uint64_t sequence);

// The key and a copy of "receipts"[key], or nothing when there is no such receipt.
std::optional<std::pair<std::string, base::json::Json>> receipt_entry(
    const base::json::Json& document, std::string_view key);

// For each key whose probe value is present and not null, output[key] = a copy of source[key]
// (null when the source lacks it), replacing an earlier value in its place.
void copy_present_keys(std::initializer_list<std::string_view> keys, const base::json::Json& probe,
                       const base::json::Json& source, base::json::Json& output);

}  // namespace realtime
