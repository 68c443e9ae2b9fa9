#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/base/json.hpp"

// A fast reader for whole classroom documents and the class's many small events: simdjson reads
// the text, and the value is built with every list and member list sized before it is filled, so
// that nothing is copied as it grows. The value is the one parse() gives, member order, numbers
// and texts included.
namespace base::json {

// As parse(): nothing when the text is not valid JSON, when anything but white space follows its
// value, or when it nests deeper than kMaxDepth. Texts simdjson refuses (numbers beyond its
// range among them) are read by parse() itself.
//
// packed_at names the way to lists that are held packed (json_packed.hpp) when they can be:
// member names, "*" for any member, e.g. {"inkContent", "*"}. Empty packs nothing.
std::optional<Json> parse_long(std::string_view text,
                               std::span<const std::string_view> packed_at = {});

// Bytes past a text's end that parse_long_padded may read (their values do not matter).
inline constexpr std::size_t kReadPadding = 64;
// As parse_long, for a text whose buffer holds kReadPadding readable bytes past its end (as an
// inflated event keeps them): the text is read in place rather than copied into a padded buffer.
std::optional<Json> parse_long_padded(std::string_view text,
                                      std::span<const std::string_view> packed_at = {});

}  // namespace base::json
