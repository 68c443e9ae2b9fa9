#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON as our documents need it: member order is part of the format, equality is by kind and
// value, and counters travel as decimal text so that they keep all 64 bits.
namespace base::json {

using Json = nlohmann::ordered_json;

// Arrays and objects nest at most this deep in a parsed value, as in the record readers.
inline constexpr int kMaxDepth = 127;

// Parses a complete JSON text; nothing when it is not valid JSON, when anything but white space
// follows its value (a NUL byte included), or when it nests deeper than kMaxDepth. Never throws.
std::optional<Json> parse(std::string_view text);
// True when arrays and objects nest deeper than `limit` anywhere in the text.
bool nests_deeper_than(std::string_view text, int limit);

// Member lookup that never inserts: the member, or nothing when absent or the value is not an
// object.
const Json* member(const Json& object, std::string_view key);
Json* member(Json& object, std::string_view key);
// The member, or null when absent or the value is not an object.
const Json& member_or_null(const Json& object, std::string_view key);
// The value down a chain of members (null when a link is missing), and the same as text (none
// when it is not text).
const Json& member_at(const Json& root, std::initializer_list<std::string_view> keys);
const std::string* text_at(const Json& root, std::initializer_list<std::string_view> keys);

// Removes a member by swap: the object's last member moves into the removed member's place, the
// order of the others is unchanged. Gives the removed value, or nothing when the value is not an
// object or holds no such member.
std::optional<Json> take_member(Json& object, std::string_view key);
// As take_member, telling only whether a member was removed.
bool remove_member(Json& object, std::string_view key);

// Equality by kind and value: member order is ignored; a non-negative integer, a negative integer
// and a fraction are three kinds, so 1 and 1.0 differ, and a number never equals a text.
bool strict_equal(const Json& a, const Json& b);

// Compact text: no white space, non-ASCII written as UTF-8, not-finite numbers as null. Never
// throws (invalid UTF-8 in a string is replaced by U+FFFD).
std::string dump(const Json& value);

// A 32-bit float as the JSON number of its value widened exactly to 64 bits (0.1f is written
// 0.10000000149011612, 2.0f as 2.0); a value that is not finite gives null.
Json f32_value(float v);
// A 32-bit float as the JSON number of its own shortest decimal form (0.1f is written 0.1); a
// value that is not finite gives null.
Json f32_shortest(float v);

// Unsigned 64-bit counters written as decimal text: one optional leading "+", then decimal digits
// only, at least one, fitting 64 bits. Two readings of the same form:
// - parse_counter, strict: nothing for any other text (empty, a lone sign, "-", white space, a
//   fraction, overflow);
// - counter_or_zero, lenient: any other text, or a JSON value that is not a string (numbers
//   included), reads as 0. Never fails.
// Record fields below 2^63 in their one canonical text are model::uint63's, a third rule.
std::optional<std::uint64_t> parse_counter(std::string_view text);
std::uint64_t counter_or_zero(std::string_view text);
std::uint64_t counter_or_zero(const Json& value);
inline std::uint64_t counter_or_zero(const std::string& text) {
  return counter_or_zero(std::string_view(text));
}
inline std::uint64_t counter_or_zero(const char* text) {
  return counter_or_zero(std::string_view(text));
}
std::string counter_text(std::uint64_t value);

}  // namespace base::json
