#pragma once
// Strict UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base::utf8 {

struct Decoded {
  std::optional<char32_t> code_point;  // nothing for an invalid sequence
  std::size_t length = 1;              // bytes taken; an invalid sequence takes one byte
};

// Decodes the sequence that starts at text[pos] (pos < text.size()).
Decoded decode(std::string_view text, std::size_t pos);

bool is_valid(std::string_view text);

// The text with every invalid sequence replaced by U+FFFD, as a lossy decoder makes it.
std::string replace_invalid(std::string_view text);

// Every code point mapped to its Unicode lower case (the one-to-one mappings); bytes that are not
// UTF-8 are copied.
std::string lower(std::string_view text);

// The text without the Unicode white space (the White_Space property: the full-width space
// U+3000 too) at its start and end.
std::string_view trim_white_space(std::string_view text);

}  // namespace base::utf8
