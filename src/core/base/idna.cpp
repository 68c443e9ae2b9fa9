#include "core/base/idna.hpp"

#include <idn2.h>
#include <unictype.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/base/utf8.hpp"

// UTS #46 in three steps: map and normalise; decode and check the "xn--" labels and check every
// label; encode. libidn2 holds the mapping table: its TR46 transitional lookup maps, normalises
// to NFC and refuses disallowed code points, without the IDNA2008 rules of its other modes
// (those refuse symbols such as U+2603 that the URL rules accept). Where it is stricter than the
// URL rules, or maps what they keep, it is kept out of the way, and our own code decides:
// - hyphen positions (CheckHyphens false), a leading combining mark and label and name lengths
//   (VerifyDnsLength false): libidn2 only sees pieces of a label, padded with an ideograph that
//   takes part in none of its checks, and long pieces in halves;
// - ASCII (UseSTD3ASCIIRules false): ASCII pieces are only lower-cased here, and what maps to
//   ASCII punctuation, which libidn2 will not write as Punycode, is looked up between letters;
// - the deviation characters ß, ς, ZWNJ and ZWJ (Transitional_Processing false): the pieces end
//   at them and they are copied unmapped.
// The label checks (leading mark, CheckJoiners, CheckBidi) read the character properties of
// libunistring, the Unicode library under libidn2.
namespace base::idna {

namespace {

using Text = std::u32string;

bool is_ascii(const Text& text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

// Code points that mapping keeps as they are and that never compose with a neighbour under
// NFC, so a label's mapping is the mapping of the pieces between them: the hyphen, the label
// separators (mapped to "."), and the deviation characters ß, ς, ZWNJ and ZWJ.
bool is_separator(char32_t c) {
  return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}
bool is_deviation(char32_t c) {
  return c == 0xDF || c == 0x3C2 || c == 0x200C || c == 0x200D;
}

// Positions before which a piece may be cut without changing its NFC form: code points that
// never join what stands before them. Those that do are the combining marks (some vowel signs
// among them are starters) and the Hangul vowel and final jamo.
bool safe_cut_before(char32_t c) {
  const bool jamo =
      (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
  return !jamo && !uc_is_general_category(c, UC_CATEGORY_M);
}

std::optional<Text> decode_utf8(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    // NUL would end the text handed to libidn2; it is no host character anyway.
    if (!d.code_point || *d.code_point == 0) return std::nullopt;
    out.push_back(*d.code_point);
    i += d.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// ----- Punycode (RFC 3492).
constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialN = 0x80, kInitialBias = 72;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTmin) * kTmax) / 2) {
    delta /= kBase - kTmin;
    k += kBase;
  }
  return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  return k <= bias ? kTmin : (k >= bias + kTmax ? kTmax : k - bias);
}

std::optional<std::string> punycode_encode(const Text& input) {
  auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  std::string out;
  for (char32_t cp : input) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  if (basic > 0) out.push_back('-');
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < input.size()) {
    std::uint32_t m = 0xFFFFFFFF;
    for (char32_t cp : input) {
      if (cp >= n && cp < m) m = cp;
    }
    if (m - n > (0xFFFFFFFF - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t cp : input) {
      if (cp < n && ++delta == 0) return std::nullopt;
      if (cp != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        out.push_back(digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<Text> punycode_decode(std::string_view input) {
  auto value = [](char c) -> std::uint32_t {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
    return kBase;
  };
  Text out;
  const std::size_t delimiter = input.rfind('-');
  std::size_t in = 0;
  if (delimiter != std::string_view::npos) {
    for (std::size_t i = 0; i < delimiter; ++i) {
      if (static_cast<unsigned char>(input[i]) >= 0x80) return std::nullopt;
      out.push_back(static_cast<unsigned char>(input[i]));
    }
    in = delimiter + 1;
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const std::uint32_t d = value(input[in++]);
      if (d >= kBase) return std::nullopt;
      if (d > (0xFFFFFFFF - i) / w) return std::nullopt;
      i += d * w;
      const std::uint32_t t = threshold(k, bias);
      if (d < t) break;
      if (w > 0xFFFFFFFF / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > 0xFFFFFFFF - n) return std::nullopt;
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

// ----- Mapping.

// The ideograph that pads each piece handed to libidn2: a starter that composes with nothing,
// so its hyphen, leading-mark and "xn--" checks never look at the piece itself.
constexpr char32_t kPad = 0x4E00;
constexpr std::size_t kPadBefore = 4;  // covers the hyphens in the third and fourth place

// libidn2's answer: ASCII labels, "xn--" ones Punycode; back to code points.
std::optional<Text> decode_answer(std::string_view answer) {
  Text out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(answer.find('.', start), answer.size());
    const std::string_view label = answer.substr(start, end - start);
    if (label.size() >= 4 && label.substr(0, 4) == "xn--") {
      auto decoded = punycode_decode(label.substr(4));
      if (!decoded) return std::nullopt;
      out += *decoded;
    } else {
      for (char c : label) out.push_back(static_cast<unsigned char>(c));
    }
    if (end == answer.size()) break;
    out.push_back('.');
    start = end + 1;
  }
  return out;
}

struct Freer {
  void operator()(uint8_t* p) const { idn2_free(p); }
};

// libidn2's transitional lookup of the piece between pads, decoded; the pads are taken off
// again. Nothing when the lookup fails.
std::optional<Text> lookup(const Text& piece, const Text& before, const Text& after, int& rc) {
  std::string probe;
  for (char32_t c : before) append_utf8(probe, c);
  for (char32_t c : piece) append_utf8(probe, c);
  for (char32_t c : after) append_utf8(probe, c);
  uint8_t* raw = nullptr;
  rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(probe.c_str()), &raw,
                      IDN2_NFC_INPUT | IDN2_TRANSITIONAL);
  const std::unique_ptr<uint8_t, Freer> answer(raw);
  if (rc != IDN2_OK || !answer) return std::nullopt;
  auto mapped = decode_answer(reinterpret_cast<const char*>(answer.get()));
  if (!mapped || mapped->size() < before.size() + after.size() || !mapped->starts_with(before) ||
      !mapped->ends_with(after)) {
    return std::nullopt;
  }
  return mapped->substr(before.size(), mapped->size() - before.size() - after.size());
}

// Mapping and NFC of a piece of a label that holds no separator, hyphen or deviation character.
std::optional<Text> map_piece(const Text& piece) {
  if (is_ascii(piece)) {
    Text out = piece;
    for (char32_t& c : out) {
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    }
    return out;
  }
  static const Text kPads(kPadBefore, kPad);
  int rc = IDN2_OK;
  if (auto mapped = lookup(piece, kPads, Text(1, kPad), rc)) return mapped;
  if (rc == IDN2_DISALLOWED) return std::nullopt;
  // Too long for one label of libidn2, or holding what it will not write as Punycode: the
  // halves of the piece, down to a single character and the marks on it.
  std::optional<std::size_t> cut;
  for (std::size_t i = 1; i < piece.size(); ++i) {
    if (!safe_cut_before(piece[i])) continue;
    const auto distance = [&](std::size_t at) {
      return at > piece.size() / 2 ? at - piece.size() / 2 : piece.size() / 2 - at;
    };
    if (!cut || distance(i) < distance(*cut)) cut = i;
  }
  if (cut) {
    auto first = map_piece(piece.substr(0, *cut));
    auto second = first ? map_piece(piece.substr(*cut)) : std::nullopt;
    if (!second) return std::nullopt;
    return *first + *second;
  }
  // A character that maps to ASCII punctuation (U+3000 to a space, U+FF01 to "!"): between
  // ASCII letters libidn2 gives it as plain ASCII. Letters compose with a mark after them, so
  // this is no way for a piece that starts with one.
  if (uc_is_general_category(piece.front(), UC_CATEGORY_M)) return std::nullopt;
  auto mapped = lookup(piece, U"a", U"a", rc);
  if (!mapped || !is_ascii(*mapped)) return std::nullopt;
  return mapped;
}

// UTS #46 mapping (nontransitional, STD3 rules off) and NFC of a whole domain; nothing when it
// holds a disallowed code point.
std::optional<Text> map_domain(const Text& domain) {
  Text out;
  Text piece;
  auto flush = [&] {
    if (piece.empty()) return true;
    auto mapped = map_piece(piece);
    piece.clear();
    if (!mapped) return false;
    out += *mapped;
    return true;
  };
  for (char32_t c : domain) {
    if (is_separator(c) || is_deviation(c) || c == '-') {
      if (!flush()) return std::nullopt;
      out.push_back(is_separator(c) ? U'.' : c);
    } else {
      piece.push_back(c);
    }
  }
  if (!flush()) return std::nullopt;
  return out;
}

// ----- Validity of one label.

bool starts_with_ace_prefix(const Text& label) {
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
         label[3] == '-';
}

int bidi(char32_t c) {
  return uc_bidi_class(c);
}

bool has_rtl(const Text& label) {
  return std::any_of(label.begin(), label.end(), [](char32_t c) {
    const int b = bidi(c);
    return b == UC_BIDI_R || b == UC_BIDI_AL || b == UC_BIDI_AN;
  });
}

// The six conditions of the Bidi Rule (RFC 5893, section 2).
bool passes_bidi_rule(const Text& label) {
  if (label.empty()) return true;
  const int first = bidi(label.front());
  if (first != UC_BIDI_L && first != UC_BIDI_R && first != UC_BIDI_AL) return false;
  // The last code point that is not a non-spacing mark.
  std::size_t last = label.size();
  while (last > 0 && bidi(label[last - 1]) == UC_BIDI_NSM) --last;
  if (last == 0) return false;
  const int end = bidi(label[last - 1]);
  if (first == UC_BIDI_L) {
    for (char32_t c : label) {
      const int b = bidi(c);
      if (b != UC_BIDI_L && b != UC_BIDI_EN && b != UC_BIDI_ES && b != UC_BIDI_CS &&
          b != UC_BIDI_ET && b != UC_BIDI_ON && b != UC_BIDI_BN && b != UC_BIDI_NSM) {
        return false;
      }
    }
    return end == UC_BIDI_L || end == UC_BIDI_EN;
  }
  bool european = false, arabic = false;
  for (char32_t c : label) {
    const int b = bidi(c);
    if (b != UC_BIDI_R && b != UC_BIDI_AL && b != UC_BIDI_AN && b != UC_BIDI_EN &&
        b != UC_BIDI_ES && b != UC_BIDI_CS && b != UC_BIDI_ET && b != UC_BIDI_ON &&
        b != UC_BIDI_BN && b != UC_BIDI_NSM) {
      return false;
    }
    european = european || b == UC_BIDI_EN;
    arabic = arabic || b == UC_BIDI_AN;
  }
  if (european && arabic) return false;
  return end == UC_BIDI_R || end == UC_BIDI_AL || end == UC_BIDI_EN || end == UC_BIDI_AN;
}

// The CONTEXTJ rules for ZWNJ and ZWJ (RFC 5892, appendix A.1 and A.2).
bool passes_joiner_rules(const Text& label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    if (c != 0x200C && c != 0x200D) continue;
    if (i > 0 && uc_combining_class(label[i - 1]) == UC_CCC_VR) continue;
    if (c == 0x200D) return false;
    // ZWNJ between a left- or dual-joining letter and a right- or dual-joining one, with
    // transparent code points around it.
    std::size_t before = i;
    while (before > 0 && uc_joining_type(label[before - 1]) == UC_JOINING_TYPE_T) --before;
    std::size_t after = i + 1;
    while (after < label.size() && uc_joining_type(label[after]) == UC_JOINING_TYPE_T) ++after;
    if (before == 0 || after == label.size()) return false;
    const int left = uc_joining_type(label[before - 1]);
    const int right = uc_joining_type(label[after]);
    if ((left != UC_JOINING_TYPE_L && left != UC_JOINING_TYPE_D) ||
        (right != UC_JOINING_TYPE_R && right != UC_JOINING_TYPE_D)) {
      return false;
    }
  }
  return true;
}

std::vector<Text> split_labels(const Text& domain) {
  std::vector<Text> labels(1);
  for (char32_t c : domain) {
    if (c == '.') {
      labels.emplace_back();
    } else {
      labels.back().push_back(c);
    }
  }
  return labels;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (std::all_of(domain.begin(), domain.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(domain);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  auto text = decode_utf8(domain);
  if (!text) return std::nullopt;
  auto mapped = map_domain(*text);
  if (!mapped) return std::nullopt;

  std::vector<Text> labels = split_labels(*mapped);
  for (Text& label : labels) {
    if (!starts_with_ace_prefix(label)) continue;
    if (!is_ascii(label)) return std::nullopt;
    std::string ace;
    for (std::size_t i = 4; i < label.size(); ++i) ace.push_back(static_cast<char>(label[i]));
    auto decoded = punycode_decode(ace);
    if (!decoded || decoded->empty() || is_ascii(*decoded)) return std::nullopt;
    // Hyphens are not checked, but a decoded label may not pose as encoded in turn.
    if (starts_with_ace_prefix(*decoded)) return std::nullopt;
    if (std::find(decoded->begin(), decoded->end(), U'.') != decoded->end()) return std::nullopt;
    // Valid code points in NFC are exactly those that map to themselves.
    if (map_domain(*decoded) != *decoded) return std::nullopt;
    label = std::move(*decoded);
  }

  const bool bidi_domain = std::any_of(labels.begin(), labels.end(), has_rtl);
  for (const Text& label : labels) {
    if (label.empty()) continue;
    if (uc_is_general_category(label.front(), UC_CATEGORY_M)) return std::nullopt;
    if (!passes_joiner_rules(label)) return std::nullopt;
    if (bidi_domain && !passes_bidi_rule(label)) return std::nullopt;
  }

  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out.push_back('.');
    if (is_ascii(labels[i])) {
      for (char32_t c : labels[i]) out.push_back(static_cast<char>(c));
      continue;
    }
    auto encoded = punycode_encode(labels[i]);
    if (!encoded) return std::nullopt;
    out += "xn--" + *encoded;
  }
  return out;
}

}  // namespace base::idna
