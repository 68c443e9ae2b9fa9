/*
 * Converts between UTF-8 bytes and code points. The other functions rely on decode to judge every
 * non-ASCII sequence, and step forward by the length it returns, which is at least one even for
 * bad input, so malformed text cannot stall a loop. The only state kept between calls is a locale
 * handle, created when lower first needs it.
 */
#include "core/base/utf8.hpp"

#include <clocale>
#include <cstdint>
#include <cwctype>

#include <locale.h>

namespace base::utf8 {

Decoded decode(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  std::size_t need = 0;
  std::uint32_t cp = 0;
  std::uint32_t min = 0;
  // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 upwards
  // would pass U+10FFFF, so none of them is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return {};
  }
  // The last byte needed sits at pos + need, so a three-byte lead at position 0 of a two-byte text
  // stops here before reading past the end.
  if (pos + need >= text.size()) return {};
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The lead byte alone cannot rule out E0 80 80 (0, below min), ED A0 80 (the surrogate D800) or
  // F4 90 80 80 (0x110000).
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {static_cast<char32_t>(cp), need + 1};
}

bool is_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {  // the common case, without a call
      ++i;
      continue;
    }
    const Decoded d = decode(text, i);
    if (!d.code_point) return false;
    i += d.length;
  }
  return true;
}

namespace {

// Does no validation: the caller must pass a code point that UTF-8 may encode.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The Unicode case tables of the C.UTF-8 locale, whatever locale the process runs in.
locale_t unicode_locale() {
  // Made once and kept for the life of the process. If newlocale fails the handle is null, and
  // lower then changes ASCII letters only.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const locale_t locale = unicode_locale();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
      ++i;
      continue;
    }
    const Decoded d = decode(text, i);
    if (!d.code_point) {
      out += text[i];
      ++i;
      continue;
    }
    char32_t cp = *d.code_point;
    // The mapped character may need fewer bytes than the original, as the Kelvin sign (three
    // bytes) becomes "k", so it is encoded afresh.
    if (locale) cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale));
    append(out, cp);
    i += d.length;
  }
  return out;
}

std::string replace_invalid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    const Decoded d = decode(text, i);
    if (d.code_point) {
      out.append(text.substr(i, d.length));
    } else {
      // Since a bad sequence has length 1, a cut-off E4 BD yields two replacement characters, one
      // for each byte.
      out += "\xEF\xBF\xBD";
    }
    i += d.length;
  }
  return out;
}

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const Decoded d = decode(text, 0);
    if (!d.code_point || !is_white_space(*d.code_point)) break;
    text.remove_prefix(d.length);
  }
  // A white-space character is at most three bytes long.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
      const Decoded d = decode(text, text.size() - n);
      // The length must equal n so that the character ends exactly at the end of the text. In "
      // a", n = 2 finds the space with length 1, and the "a" is rightly kept.
      if (d.length == n && d.code_point && is_white_space(*d.code_point)) {
        text.remove_suffix(n);
        trimmed = true;
        break;
      }
    }
  }
  return text;
}

}  // namespace base::utf8
