/*
 * Converts positions in UTF-8 text between bytes, UTF-16 units and characters. The conversions
 * share one walk from the start of the text, so each costs time in proportion to the distance
 * covered; the table suits callers with many lookups. Malformed input does not stop the walk, as
 * it advances by at least one byte and stays within the text.
 */
#include "desktop/gui/text/utf.hpp"

#include <algorithm>

namespace gui::inline text {

// The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so 2 bytes. A
// stray continuation or invalid byte counts as 1, which keeps walkers moving.
std::size_t utf8_char_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

namespace {
// Walks characters; f(byte_start, byte_len, utf16_len) returns false to stop.
template <class F>
void walk(std::string_view text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A character cut off by the end of the text is shortened to the bytes that remain.
    const std::size_t n =
        std::min(utf8_char_len(static_cast<unsigned char>(text[i])), text.size() - i);
    // Four-byte characters lie beyond U+FFFF and take a surrogate pair in UTF-16.
    if (!f(i, n, n == 4 ? std::size_t{2} : std::size_t{1})) return;
    i += n;
  }
}
}  // namespace

bool is_char_boundary(std::string_view text, std::size_t byte) {
  if (byte == 0 || byte == text.size()) return true;
  if (byte > text.size()) return false;
  // Continuation bytes have the form 10xxxxxx; any other byte starts a character.
  return (static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80;
}

std::size_t floor_char_boundary(std::string_view text, std::size_t byte) {
  byte = std::min(byte, text.size());
  while (byte > 0 && !is_char_boundary(text, byte)) --byte;
  return byte;
}

// A byte inside a character counts that character in full: byte 1 of "é" gives 1.
std::size_t utf16_from_byte(std::string_view text, std::size_t byte) {
  std::size_t units = 0;
  walk(text, [&](std::size_t at, std::size_t, std::size_t u) {
    if (at >= byte) return false;
    units += u;
    return true;
  });
  return units;
}

// A position between two surrogates moves to the end of the character, so 1 unit into "😀" gives
// byte 4. Counts past the end give the text's size.
std::size_t byte_from_utf16(std::string_view text, std::size_t units) {
  std::size_t counted = 0, result = text.size();
  if (units == 0) return 0;
  walk(text, [&](std::size_t at, std::size_t n, std::size_t u) {
    counted += u;
    if (counted >= units) {
      result = at + n;
      return false;
    }
    return true;
  });
  return result;
}

std::size_t utf16_len(std::string_view text) {
  return utf16_from_byte(text, text.size());
}

std::size_t char_count(std::string_view text, std::size_t byte) {
  std::size_t chars = 0;
  walk(text, [&](std::size_t at, std::size_t, std::size_t) {
    if (at >= byte) return false;
    ++chars;
    return true;
  });
  return chars;
}

std::size_t char_count(std::string_view text) {
  return char_count(text, text.size());
}

// Asking for more characters than there are gives the text's size.
std::size_t byte_from_chars(std::string_view text, std::size_t chars) {
  std::size_t seen = 0, result = text.size();
  walk(text, [&](std::size_t at, std::size_t, std::size_t) {
    if (seen == chars) {
      result = at;
      return false;
    }
    ++seen;
    return true;
  });
  return result;
}

// Indexed by UTF-16 position, with the text's size as the last entry. The low surrogate's slot
// holds the end of its character, so "a😀" gives 0, 1, 5, 5.
std::vector<std::size_t> utf16_to_byte_table(std::string_view text) {
  std::vector<std::size_t> table;
  // Enough without regrowing, since no character has more UTF-16 units than UTF-8 bytes.
  table.reserve(text.size() + 1);
  walk(text, [&](std::size_t at, std::size_t n, std::size_t u) {
    table.push_back(at);
    if (u == 2) table.push_back(at + n);
    return true;
  });
  table.push_back(text.size());
  return table;
}

Utf16Range to_utf16(std::string_view text, ByteRange range) {
  return {utf16_from_byte(text, range.start), utf16_from_byte(text, range.end)};
}

ByteRange from_utf16(std::string_view text, Utf16Range range) {
  return {byte_from_utf16(text, range.start), byte_from_utf16(text, range.end)};
}

}  // namespace gui::inline text
