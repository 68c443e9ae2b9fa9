#pragma once
// Parsing JSON that came from outside: nesting is bounded, so that no body can make the
// recursive parts of the JSON library (printing, comparing) run out of stack.
#include <string_view>

#include <nlohmann/json.hpp>

namespace local_service {

// The value, or a discarded one when the text is not JSON or nests deeper than `max_depth`.
nlohmann::ordered_json parse_bounded_json(std::string_view text, int max_depth);

}  // namespace local_service
