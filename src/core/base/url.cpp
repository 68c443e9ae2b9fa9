/*
 * Turns URL text into the parts of a Url and back, and reads and writes form-encoded name and
 * value pairs. Url::parse hands the text to UrlParser::run, a state machine that walks it once
 * with a few rewinds, filling in scheme, credentials, host, port, path, query and fragment and
 * taking what is absent from the base URL. Each part is normalised as it is stored:
 * percent-encoded with the set for its place, or, for hosts, sent through parse_host, which picks
 * the IPv6, IPv4, domain or opaque form. href() can therefore join the stored parts without
 * escaping anything again. The encode-set table at the top serves both the parser and the form
 * functions.
 */
#include "core/base/url.hpp"

#include "core/base/idna.hpp"
#include "core/base/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace base {

namespace {

// End of input, as the parsers' lookups report it. UrlParser::run reads its bytes as unsigned
// char, 0 to 255, so there no byte of the text can be mistaken for it.
constexpr int kEof = -1;

// The character tests take an int so that kEof can be passed straight in; it fails each of them.
// They are ASCII-only and do not depend on the locale.
bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_hex(int c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The caller must have checked is_hex first, as other characters give a meaningless number. Both
// cases work: 'F' is lowered to 'f', which gives 5 + 10 = 15.
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  return lower(static_cast<char>(c)) - 'a' + 10;
}

// Percent-encode sets, as predicates on one byte. Bytes of 0x80 and above are in every set.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Form };

// The readable definition of the sets, run only to build kEncodeSets. Query, Path and Userinfo
// each contain the one before, so a byte added to Query is escaped in paths and credentials too.
// Only Form holds '%'; under the other sets an escape already in the text, such as "%20", passes
// through and is not escaped twice.
constexpr bool in_set_slow(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return in_set_slow(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      return in_set_slow(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}';
    case EncodeSet::Userinfo:
      return in_set_slow(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' ||
             c == '@' || (c >= '[' && c <= '^') || c == '|';
    case EncodeSet::Form:
      return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '*' || c == '-' || c == '.' || c == '_');
  }
  return true;
}

// The sets as tables, one bit per set for each byte: the parser asks for every byte it copies.
constexpr std::array<std::uint8_t, 256> kEncodeSets = [] {
  // Bit n of an entry belongs to the set whose enum value is n. The seven sets use bits 0 to 6,
  // and a std::uint8_t has room for one more. The inner loop stops at Form, so Form has to stay
  // the last enumerator.
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    for (int set = 0; set <= static_cast<int>(EncodeSet::Form); ++set) {
      if (in_set_slow(static_cast<unsigned char>(c), static_cast<EncodeSet>(set))) {
        table[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(1u << set);
      }
    }
  }
  return table;
}();

inline bool in_set(unsigned char c, EncodeSet set) {
  return (kEncodeSets[c] >> static_cast<int>(set)) & 1u;
}

// Appends one byte, either as it is or as '%' and two upper-case hex digits: a space in a path
// becomes "%20", the byte 0xE9 becomes "%E9".
void percent_encode(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!in_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

// Copies stretches that need no escaping in one append. `start` marks the first byte not yet
// written, and the append after the loop writes the tail, which is the whole text when nothing was
// escaped.
void percent_encode_append(std::string& out, std::string_view text, EncodeSet set) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!in_set(c, set)) continue;
    out.append(text, start, i - start);
    percent_encode(out, c, set);
    start = i + 1;
  }
  out.append(text, start, std::string_view::npos);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  percent_encode_append(out, text, set);
  return out;
}

// Invalid UTF-8 becomes U+FFFD, as a browser's text decoder would make it.
bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string sanitize_utf8(std::string_view text) {
  if (all_ascii(text)) return std::string(text);
  return utf8::replace_invalid(text);
}

// Special schemes treat '\' as '/', must have a host (except "file"), and get domain and IPv4
// handling for it. The comparison is case-sensitive, which suits the parser because it lower-cases
// a scheme before storing it.
bool is_special_scheme(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "ws";
    case 3:
      return s == "wss" || s == "ftp";
    case 4:
      return s == "http" || s == "file";
    case 5:
      return s == "https";
    default:
      return false;
  }
}

// Gives nothing for "file" and for non-special schemes, so a port written with those is kept
// whatever its number.
std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// '%' is absent here because an opaque host keeps its percent escapes. forbidden_domain adds it: a
// domain has been decoded by then, so a '%' still in it cannot be the start of an escape.
bool forbidden_host(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' ||
         c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '^' || c == '|';
}

bool forbidden_domain(unsigned char c) {
  return forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// ----- IPv4.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // One part of an IPv4 address in decimal, octal (leading 0) or hex (leading 0x): "10", "012" and
  // "0xA" all give 10. A bare "0x" counts as 0, while an empty part or a digit outside the radix,
  // as in "08", gives nothing.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int d = -1;
    if (radix == 16 && is_hex(c)) d = hex_value(c);
    if (radix == 10 && is_digit(c)) d = c - '0';
    if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // Holding the value here also stops a long run of digits from wrapping round 64 bits and
    // coming out small. The largest limit in parse_ipv4 is 2^32, so a clamped part is still
    // refused.
    if (value > 0xFFFFFFFFFFull) value = 0xFFFFFFFFFFull;  // far beyond any valid part
  }
  return value;
}

// Gives at least one part, an empty one for empty text, which is what lets parse_ipv4 call back()
// without a check. "1.2." gives "1", "2" and "".
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  if (host.ends_with('.')) {
    host.remove_suffix(1);
    if (host.empty()) return false;
  }
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

// ----- IPv6.
std::optional<std::string> parse_ipv6(std::string_view in) {
  // Reads the text between the brackets into eight 16-bit pieces and writes them back in the
  // shortest form, brackets included. `piece` is the next slot to fill, and `compress` the slot
  // just after the zero piece that "::" stands for.
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < in.size() ? in[i] : kEof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" takes up one piece of its own at once, and the rest of its zeros are made after the
    // loop. A second "::" is refused further down, since the length of each would be ambiguous.
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    std::uint32_t value = 0;
    int length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + static_cast<std::uint32_t>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex were the first decimal number of a dotted IPv4 tail, so they
      // are read again from their start. The tail fills two pieces, hence the refusal when more
      // than six are already taken.
      p -= static_cast<std::size_t>(length);
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (at(p) != kEof) {
        std::optional<std::uint32_t> ipv4_piece;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          const auto d = static_cast<std::uint32_t>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = d;
          } else if (*ipv4_piece == 0) {
            // A further digit after a leading zero is refused: "0" is a valid number here, "01" is
            // not. This is stricter than ipv4_number, which would read it as octal.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + d;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share one piece, the first in the high byte: 1 and 2 give 0x0102.
        // That is why `piece` moves on only after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single ':' must be followed by something, so "1:2:3:4:5:6:7:" is refused. In "1::" the
      // second ':' is still there and is handled at the top of the loop.
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2" piece is 3 and compress is 2, so one swap exchanges slots 2 and 7 and gives
    // 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // Serialise: the first longest run of two or more zero pieces becomes "::".
  std::size_t best = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Strictly greater, so the earlier of two equally long runs wins, and with best_length
    // starting at 1 a lone zero is not shortened. A `best` of 8 means that no run qualified.
    if (j - i > best_length) best = i, best_length = j - i;
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // A piece before the run has already written its own ':', so one more completes the "::". At
      // the very start both are needed. 1:0:0:0:0:0:0:2 comes out as "[1::2]".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char buffer[8];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, address[i], 16);
    out.append(buffer, result.ptr);
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// Gives the host in its stored form, or nothing when it is not valid. Brackets mean IPv6 under any
// scheme. Otherwise a non-special host stays opaque, without lower-casing, IDNA or IPv4 reading,
// and a special one goes through decoding and domain_to_ascii.
std::optional<std::string> parse_host(std::string_view input, bool not_special) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails here as well, since its last character is '['. The subtraction of 2 below
    // therefore cannot wrap.
    if (input.back() != ']') return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (not_special) {
    for (char c : input) {
      if (forbidden_host(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return percent_encode(input, EncodeSet::C0Control);
  }
  std::optional<std::string> ascii;
  if (input.find('%') == std::string_view::npos && all_ascii(input)) {
    ascii = idna::domain_to_ascii(input);  // the common case: no copy on the way
  } else {
    // Invalid UTF-8 (or a typed replacement character) is no host name.
    const std::string domain = sanitize_utf8(percent_decode(input));
    if (domain.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
    ascii = idna::domain_to_ascii(domain);
  }
  if (!ascii || ascii->empty()) return std::nullopt;
  // Checked after decoding and conversion, so that a delimiter hidden in an escape, such as
  // "a%2Fb", cannot end up in the host and change how href() reads.
  for (char c : *ascii) {
    if (forbidden_domain(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// With `normalized` set only "C:" counts; without it "C|" does too, an older spelling that the
// Path state rewrites to "C:".
bool is_windows_drive_letter(std::string_view s, bool normalized) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// The letter pair must be the whole text or be followed by a delimiter, so "C|/x" matches and
// "C|x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2), false) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Ignores ASCII case in the first argument only; the second must already be in lower case.
bool equals_lower(std::string_view s, std::string_view lower_text) {
  if (s.size() != lower_text.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (lower(s[i]) != lower_text[i]) return false;
  }
  return true;
}

// Dot segments count in their escaped spellings too. The parser calls these two on an encoded
// buffer, where "%2e" has survived because the Path set leaves '%' alone.
bool single_dot(std::string_view s) {
  return s == "." || equals_lower(s, "%2e");
}
bool double_dot(std::string_view s) {
  return s == ".." || equals_lower(s, ".%2e") || equals_lower(s, "%2e.") ||
         equals_lower(s, "%2e%2e");
}

}  // namespace

bool is_loopback_host(const Url& url) {
  if (!url.host()) return false;
  const std::string& host = *url.host();
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

// A '%' without two hex digits after it is copied as it stands, so "100%" is unchanged. The result
// is raw bytes and need not be valid UTF-8, which is why callers here pass it to sanitize_utf8.
// '+' is not treated as a space.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Builds the Url by writing its members directly. All working state is local to run, so nothing
// carries over from one parse to the next.
class UrlParser {
 public:
  static std::optional<Url> run(std::string_view raw, const Url* base);
};

bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

// Each segment brings its own leading slash: no segments give "", one empty segment gives "/", and
// "a" with a trailing empty segment gives "/a/". An opaque path is held whole in the first element
// and gets no slash.
void Url::append_path(std::string& out) const {
  if (opaque_path_) {
    if (!path_.empty()) out += path_.front();
    return;
  }
  for (const auto& segment : path_) {
    out.push_back('/');
    out += segment;
  }
}

std::string Url::path() const {
  std::string out;
  append_path(out);
  return out;
}

std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + 3 + username_.size() + password_.size() +
              (host_ ? host_->size() : 0) + 8 + path_.size() * 16 +
              (query_ ? query_->size() + 1 : 0) + (fragment_ ? fragment_->size() + 1 : 0));
  out += scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += *host_;
    if (port_) {
      char digits[8];
      const auto written = std::to_chars(digits, digits + sizeof digits, *port_);
      out.push_back(':');
      out.append(digits, written.ptr);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_.front().empty()) {
    // Without this, a path whose first segment is empty would follow the scheme as "//b" and be
    // read back as host "b". The parser drops the "." segment again, so "a:/.//b" survives a round
    // trip.
    out += "/.";
  }
  append_path(out);
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlParser::run(input, base);
}

std::optional<Url> UrlParser::run(std::string_view raw, const Url* base) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  // Most links need neither step, and are read where they are.
  std::string owned;
  std::string_view text = raw;
  if (std::any_of(raw.begin(), raw.end(),
                  [](char c) { return c == '\t' || c == '\n' || c == '\r'; })) {
    owned.reserve(raw.size());
    for (char c : raw) {
      if (c != '\t' && c != '\n' && c != '\r') owned.push_back(c);
    }
    text = owned;
  }
  if (!all_ascii(text)) {
    // `text` may be a view of `owned` at this point. The cleaned string is complete before it
    // replaces `owned`, and the view must then be set again because the old buffer is gone.
    owned = sanitize_utf8(text);
    text = owned;
  }

  enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };
  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const auto size = static_cast<std::ptrdiff_t>(text.size());
  auto at = [&](std::ptrdiff_t i) -> int {
    return i >= 0 && i < size ? static_cast<unsigned char>(text[static_cast<std::size_t>(i)])
                              : kEof;
  };
  auto remaining = [&](std::ptrdiff_t i) {
    return i + 1 <= size ? std::string_view(text).substr(static_cast<std::size_t>(i + 1))
                         : std::string_view();
  };
  auto special = [&] { return is_special_scheme(url.scheme_); };
  auto shorten = [&] {
    if (url.scheme_ == "file" && url.path_.size() == 1 &&
        is_windows_drive_letter(url.path_.front(), true)) {
      return;
    }
    if (!url.path_.empty()) url.path_.pop_back();
  };
  auto copy_authority = [&](const Url& from) {
    url.username_ = from.username_;
    url.password_ = from.password_;
    url.host_ = from.host_;
    url.port_ = from.port_;
  };

  // One step per character. A state that only chooses its successor does --p, so that the next
  // state sees the same character; a state that takes a whole run leaves p on the run's last
  // character. In both cases the ++p here lands in the right place.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer.push_back(lower(static_cast<char>(c)));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;
      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(static_cast<char>(c)));
        } else if (c == ':') {
          url.scheme_ = std::exchange(buffer, {});
          if (url.scheme_ == "file") {
            state = State::File;
          } else if (special() && base && base->scheme_ == url.scheme_) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining(p).starts_with('/')) {
            state = State::PathOrAuthority;
            ++p;
          } else {
            // No slash after the colon means an opaque path, so "localhost:8080" parses as scheme
            // "localhost" with path "8080". The single empty string is needed because OpaquePath
            // appends to path_.front().
            url.opaque_path_ = true;
            url.path_ = {""};
            state = State::OpaquePath;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          // The text was not a scheme after all, so reading starts again from the first character:
          // the ++p of the loop makes this 0.
          p = -1;
        }
        break;
      case State::NoScheme:
        // Against a base with an opaque path only a fragment can be resolved, as there are no
        // segments to be relative to. Past this point `base` is not null, and the Relative states
        // rely on that.
        if (!base || (base->opaque_path_ && c != '#')) return std::nullopt;
        if (base->opaque_path_) {
          url.scheme_ = base->scheme_;
          url.path_ = base->path_;
          url.opaque_path_ = true;
          url.query_ = base->query_;
          url.fragment_ = "";
          state = State::Fragment;
        } else {
          state = base->scheme_ == "file" ? State::File : State::Relative;
          --p;
        }
        break;
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining(p).starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::Relative:
        url.scheme_ = base->scheme_;
        if (c == '/' || (special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_authority(*base);
          url.path_ = base->path_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_ = "";
            state = State::Query;
          } else if (c == '#') {
            url.fragment_ = "";
            state = State::Fragment;
          } else if (c != kEof) {
            // The reference has a path of its own, so the base's query goes and its last segment
            // is replaced: "c" against "/a/b?q" gives "/a/c". When the reference is empty, the
            // base's path and query both stay.
            url.query_.reset();
            shorten();
            state = State::Path;
            --p;
          }
        }
        break;
      case State::RelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // A single slash keeps the base's host, port and credentials but starts the path afresh,
          // since neither path nor query was copied.
          copy_authority(*base);
          state = State::Path;
          --p;
        }
        break;
      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining(p).starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // An earlier '@' turns out to belong to the credentials, and only the last one ends
          // them. In "a@b@host" the user name becomes "a%40b"; the Userinfo set leaves that '%'
          // alone.
          if (at_sign_seen) buffer = "%40" + buffer;
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              // The first ':' separates user name and password and is dropped. Later ones belong
              // to the password and are stored as "%3A".
              password_token_seen = true;
              continue;
            }
            percent_encode(password_token_seen ? url.password_ : url.username_,
                           static_cast<unsigned char>(b), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // The buffer holds just the characters since the last '@', or since the authority began.
          // Stepping back over them, and one more for the loop's ++p, makes the Host state read
          // them again from the first.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          // The run up to the next character this state looks at, in one step.
          std::ptrdiff_t end = p + 1;
          while (end < size) {
            const int e = at(end);
            if (e == '@' || e == '/' || e == '?' || e == '#' || (e == '\\' && special())) break;
            ++end;
          }
          buffer.append(
              text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)));
          p = end - 1;
        }
        break;
      case State::Host:
        // A ':' inside brackets belongs to an IPv6 address and does not start a port. The bracket
        // flag is kept up to date by the run loop below.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special());
          if (!host) return std::nullopt;
          url.host_ = std::move(host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p;
          if (special() && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special());
          if (!host) return std::nullopt;
          url.host_ = std::move(host);
          buffer.clear();
          state = State::PathStart;
        } else {
          std::ptrdiff_t end = p;
          while (end < size) {
            const int e = at(end);
            if (e == '/' || e == '?' || e == '#' || (e == '\\' && special()) ||
                (e == ':' && !inside_brackets && end > p)) {
              break;
            }
            if (e == '[') inside_brackets = true;
            if (e == ']') inside_brackets = false;
            ++end;
          }
          buffer.append(
              text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)));
          p = end - 1;
        }
        break;
      case State::Port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Tested after each digit, so the number cannot overflow however many digits follow.
              // Leading zeros do no harm: "0080" gives 80.
              if (port > 65535) return std::nullopt;
            }
            url.port_ = static_cast<std::uint16_t>(port);
            if (url.port_ == default_port(url.scheme_)) url.port_.reset();
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;
      case State::File:
        url.scheme_ = "file";
        url.host_ = "";
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme_ == "file") {
          url.host_ = base->host_;
          url.path_ = base->path_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_ = "";
            state = State::Query;
          } else if (c == '#') {
            url.fragment_ = "";
            state = State::Fragment;
          } else if (c != kEof) {
            url.query_.reset();
            // Against a file base, "x" replaces the last segment, whereas "C|/x" names a drive
            // itself and so discards the base's whole path.
            if (!starts_with_windows_drive_letter(
                    std::string_view(text).substr(static_cast<std::size_t>(p)))) {
              shorten();
            } else {
              url.path_.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base && base->scheme_ == "file") {
            url.host_ = base->host_;
            if (!starts_with_windows_drive_letter(
                    std::string_view(text).substr(static_cast<std::size_t>(p))) &&
                !base->path_.empty() && is_windows_drive_letter(base->path_.front(), true)) {
              url.path_.push_back(base->path_.front());
            }
          }
          state = State::Path;
          --p;
        }
        break;
      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer, false)) {
            state = State::Path;  // the drive letter stays in the buffer for the path
          } else if (buffer.empty()) {
            url.host_ = "";
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return std::nullopt;
            url.host_ = *host == "localhost" ? "" : *host;
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;
      case State::PathStart:
        if (special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query_ = "";
          state = State::Query;
        } else if (c == '#') {
          url.fragment_ = "";
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;
      case State::Path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          if (double_dot(buffer)) {
            shorten();
            // A path that ends in a dot segment names a directory, so an empty segment is added to
            // keep the final slash: "/a/b/.." gives "/a/". With a slash following, the next
            // segment does that job.
            if (!slash) url.path_.emplace_back();
          } else if (single_dot(buffer) && !slash) {
            url.path_.emplace_back();
          } else if (!single_dot(buffer)) {
            if (url.scheme_ == "file" && url.path_.empty() &&
                is_windows_drive_letter(buffer, false)) {
              buffer[1] = ':';
            }
            if (url.path_.empty()) url.path_.reserve(4);
            url.path_.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query_ = "";
            state = State::Query;
          } else if (c == '#') {
            url.fragment_ = "";
            state = State::Fragment;
          }
        } else {
          std::ptrdiff_t end = p + 1;
          while (end < size) {
            const int e = at(end);
            if (e == '/' || e == '?' || e == '#' || (e == '\\' && special())) break;
            ++end;
          }
          percent_encode_append(
              buffer, text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)),
              EncodeSet::Path);
          p = end - 1;
        }
        break;
      case State::OpaquePath:
        if (c == '?') {
          url.query_ = "";
          state = State::Query;
        } else if (c == '#') {
          url.fragment_ = "";
          state = State::Fragment;
        } else if (c == ' ' && (remaining(p).starts_with('?') || remaining(p).starts_with('#'))) {
          // A space right before the query or fragment is written "%20" so that it is not lost
          // when the query or fragment is taken away.
          url.path_.front() += "%20";
        } else if (c != kEof) {
          percent_encode(url.path_.front(), static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;
      case State::Query:
        if (c == '#' || c == kEof) {
          // The raw query is gathered first and encoded in one go. The scheme picks the set: an
          // apostrophe becomes "%27" under special schemes and stays as it is elsewhere.
          percent_encode_append(*url.query_, buffer,
                                special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') {
            url.fragment_ = "";
            state = State::Fragment;
          }
        } else {
          const std::size_t hash = text.find('#', static_cast<std::size_t>(p));
          const std::ptrdiff_t end =
              hash == std::string_view::npos ? size : static_cast<std::ptrdiff_t>(hash);
          buffer.append(
              text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)));
          p = end - 1;
        }
        break;
      case State::Fragment:
        if (c != kEof) {
          // Nothing ends a fragment but the end of the text, so the rest is taken at once, and a
          // further '#' is kept unescaped.
          percent_encode_append(*url.fragment_, text.substr(static_cast<std::size_t>(p)),
                                EncodeSet::Fragment);
          p = size - 1;
        }
        break;
    }
    // The end of input may be seen by several states in turn. One that did --p leaves p below
    // size, so the loop goes on and its successor gets to handle the end too.
    if (c == kEof && p >= size) break;
  }
  return url;
}

namespace form {

std::string encode_component(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Handled before the set is asked, since Form contains the space and would give "%20".
    if (c == ' ') {
      out.push_back('+');
    } else {
      percent_encode(out, static_cast<unsigned char>(c), EncodeSet::Form);
    }
  }
  return out;
}

std::string encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Each pair writes at least its "=", so `out` is empty only before the first pair, even when
    // names and values are empty.
    if (!out.empty()) out.push_back('&');
    out += encode_component(name) + "=" + encode_component(value);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> decode(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // Empty items are skipped, so "a=1&&b" gives ("a", "1") and ("b", ""). The last item sets start
  // to size + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    if (!item.empty()) {
      const std::size_t eq = item.find('=');
      std::string name(item.substr(0, eq));
      std::string value(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
      // '+' must become a space before the percent-decoding; the other way round, a real plus sent
      // as "%2B" would turn into a space as well. Only the first '=' splits, so "a=b=c" has the
      // value "b=c".
      std::replace(name.begin(), name.end(), '+', ' ');
      std::replace(value.begin(), value.end(), '+', ' ');
      out.emplace_back(sanitize_utf8(percent_decode(name)), sanitize_utf8(percent_decode(value)));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace form

}  // namespace base
