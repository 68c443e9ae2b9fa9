#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

// The compact text of dump() in the other forms its writers need.
namespace base::json {

// The same text, or nothing when a text in the value is not valid UTF-8.
std::optional<std::string> dump_valid(const Json& value);
// The same text handed to sink piece by piece, never held whole.
void dump_to(const Json& value, const std::function<void(std::string_view)>& sink);

}  // namespace base::json
