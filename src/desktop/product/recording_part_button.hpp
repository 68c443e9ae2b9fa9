#pragma once
// One recording of a lesson on its course page, as a button that replays it.
#include <cstddef>
#include <string>

#include "desktop/product/product_root.hpp"

namespace product {

// The local "%H:%M" of a member that is a JSON string reading as RFC 3339; empty otherwise.
std::string json_local_time_text(const Json& object, const char* key);

// "replay-{lesson}-{n}", "第 {n+1} 段 · {start}–{end}" in the accent colour; a click opens a copy
// of the recording unless the root is busy (then dimmed and inert).
gui::Div recording_part_button(ProductRoot& root, const Json& recording, std::size_t n,
                               const std::string& lesson_id, ProductRoot::Cx& cx);

}  // namespace product
