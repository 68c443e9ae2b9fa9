/*
 * Checks and normalizes what is typed into the sign-in card. Each rule trims first, so white space
 * around the input does not affect the verdict. White space is recognized by code point, not by
 * byte, which lets wide spaces such as U+3000 be trimmed too.
 */
#include "desktop/product/login/checks.hpp"

#include <QString>

namespace product::login {

namespace {

// The code point starting at `at`, and its length in bytes; a broken byte counts as itself.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 4;
  // A sequence cut off by the end of the text yields only its first byte, so the loop below does
  // not read past the end.
  if (lead < 0x80 || at + length > text.size()) return {lead, 1};
  // The mask keeps the lead byte's payload bits. For E3 80 80 it is 0x0F, leaving 3, and two
  // shifts by 6 give U+3000.
  char32_t c = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {c, length};
}

// Unicode's White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool has_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decode(text, at);
    if (white_space(c)) return true;
    // Advances by whole characters: the second byte of "à" (C3 A0) would otherwise pass for a
    // no-break space.
    at += length;
  }
  return false;
}

}  // namespace

// Returns a view into the argument, whose storage must outlive it; text of nothing but white space
// gives an empty view.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = decode(text, begin);
    if (!white_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!white_space(decode(text, start).first)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string sign_in_email(std::string_view typed) {
  const std::string_view trimmed = trim_white_space(typed);
  return QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size())).toLower().toStdString();
}

bool email_valid(std::string_view typed) {
  const std::string_view text = trim_white_space(typed);
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view domain = text.substr(at + 1);
  if (domain.empty() || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
      domain.find('@') != std::string_view::npos)
    return false;
  // The text holds at least "@" by now, so back() is valid. The limit counts bytes, not
  // characters.
  return text.back() != '.' && !has_white_space(text) && text.size() <= 254;
}

bool code_well_formed(std::string_view typed) {
  const std::string_view code = trim_white_space(typed);
  // Counts bytes: two full-width digits also make 6, and the digit loop then rejects them.
  if (code.size() != 6) return false;
  for (char c : code)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace product::login
