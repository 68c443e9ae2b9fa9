#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "core/base/json.hpp"

// The long-text reader's on-demand path (json_reader.hpp), for texts with lists to pack.
namespace base::json {

// Members past this many are looked up through a hash map to keep the first of a repeated key.
inline constexpr std::size_t kLinearKeys = 16;

// What is left of the way to the lists to pack: member names, "*" for any member; empty at a
// list to pack; none outside the way.
using ReadWay = std::optional<std::span<const std::string_view>>;

// The text read on demand, the lists on the way packed where they can be: the value, or nothing
// inside when the text is not one parse() takes. Nothing at all when this reader does not take
// the text (a scalar at its root): the caller reads it otherwise. `padded`: the buffer holds
// kReadPadding readable bytes past the text's end.
std::optional<std::optional<Json>> read_on_demand(std::string_view text, bool padded,
                                                  const ReadWay& way);

}  // namespace base::json
