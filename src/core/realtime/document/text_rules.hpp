#pragma once
#include <string_view>

namespace realtime::document {

// Whether the text is empty once Unicode white space (U+3000 included) is trimmed from both ends.
bool is_blank(std::string_view text);

// The first `count` Unicode scalar values of a UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count);

}  // namespace realtime::document
