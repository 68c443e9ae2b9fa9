/*
 * Tests for blank text and cuts text by characters, both by stepping through the UTF-8 bytes with
 * decode, which moves the position past each sequence.
 */
#include "core/realtime/document/text_rules.hpp"

#include "core/base/utf8.hpp"

#include <cstdint>

namespace realtime::document {
namespace {

// Decodes one UTF-8 sequence at text[pos]; an invalid byte counts as one non-space character.
std::uint32_t decode(std::string_view text, std::size_t& pos) {
  const auto d = base::utf8::decode(text, pos);
  pos += d.length;
  // U+FFFD is not white space, so text with broken bytes does not count as blank.
  return d.code_point ? static_cast<std::uint32_t>(*d.code_point) : 0xFFFD;
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_blank(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_white_space(decode(text, pos))) return false;
  }
  return true;
}

// Returns a view into the caller's bytes, cut between sequences: one character of "éa" is two
// bytes. A shorter text comes back whole.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) decode(text, pos);
  return text.substr(0, pos);
}

}  // namespace realtime::document
