#pragma once
// Offsets into UTF-8 text counted three ways: bytes (what views store), UTF-16 code units (what
// the platform input method speaks) and characters (code points, for character limits).
#include <cstddef>
#include <string_view>
#include <vector>

namespace gui::inline text {

struct Utf16Range {
  std::size_t start = 0, end = 0;
  friend bool operator==(Utf16Range, Utf16Range) = default;
};

struct ByteRange {
  std::size_t start = 0, end = 0;
  bool empty() const { return start == end; }
  std::size_t size() const { return end - start; }
  friend bool operator==(ByteRange, ByteRange) = default;
};

// Length in bytes of the character starting with this lead byte (1 for a stray byte).
std::size_t utf8_char_len(unsigned char lead);
bool is_char_boundary(std::string_view text, std::size_t byte);
// The largest character boundary at or below byte (clamped to the text).
std::size_t floor_char_boundary(std::string_view text, std::size_t byte);
// Code units of the characters that begin before byte.
std::size_t utf16_from_byte(std::string_view text, std::size_t byte);
// The first character boundary whose UTF-16 count reaches units: an offset inside a surrogate
// pair lands after the character, one beyond the text at its end.
std::size_t byte_from_utf16(std::string_view text, std::size_t units);
std::size_t utf16_len(std::string_view text);
// Characters (code points) that begin before byte.
std::size_t char_count(std::string_view text, std::size_t byte);
std::size_t char_count(std::string_view text);
// The byte offset after `chars` characters (the text's length when it has fewer).
std::size_t byte_from_chars(std::string_view text, std::size_t chars);

// For each UTF-16 position 0..n, the byte offset of the character it starts (a position inside a
// surrogate pair maps to the end of its character).
std::vector<std::size_t> utf16_to_byte_table(std::string_view text);

Utf16Range to_utf16(std::string_view text, ByteRange range);
ByteRange from_utf16(std::string_view text, Utf16Range range);

}  // namespace gui::inline text
