/*
 * Splits text into the parts of a Url, with or without a base, largely along the WHATWG rules, and
 * joins the parts again. parse_url cleans the input and looks for a scheme; parse_after_scheme or
 * the relative cases then choose which parts come from the text and which from the base.
 * parse_authority fills user, host and port, and parse_tail fills path, query and fragment. Those
 * text parts are stored already percent-encoded, so href only concatenates. A failure gives no Url
 * at all, not a partly filled one.
 */
#include "core/control/url.hpp"

#include <algorithm>
#include <vector>

namespace control {
namespace {

// For these schemes "\" counts as "/", an empty host is refused and the host goes through the name
// and IPv4 checks.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// A port equal to this one is not stored, so addresses with and without it compare and print
// alike. Schemes without a default keep any port that is written.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters to encode in each part. special_query adds to query, path adds to query, and
// userinfo adds to path; c0 covers only control and non-ASCII bytes.
enum class Set { fragment, query, special_query, path, userinfo, c0 };

bool in_set(unsigned char c, Set set) {
  // Control bytes, DEL and every byte of a multi-byte character are encoded in all sets. "%" is in
  // none of them, so an existing "%20" passes through and is not encoded twice.
  if (c < 0x20 || c > 0x7e) return true;
  if (set == Set::c0) return false;
  if (set == Set::fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == Set::query) return query;
  if (set == Set::special_query) return query || c == '\'';
  const bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == Set::path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
         c == '\\' || c == ']' || c == '^' || c == '|';
}

void append_encoded(std::string& out, std::string_view text, Set set) {
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (in_set(c, set)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

// The -1 doubles as the test for "no hex digit" in the callers.
int hex_value(char c) {
  if (ascii_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and valid; otherwise the "%" is kept as it stands, as in "%4" or
    // "%zz". One pass only: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One IPv4 number part: decimal, 0x hexadecimal or 0 octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // An empty part, as in "1..2", is no number.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
    radix = 16;
    // A bare "0x" leaves nothing to read and counts as 0.
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    // "010" reads as 8, while "08" fails because 8 is no octal digit.
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Stops a long run of digits before 64 bits can overflow: a value kept here is below 2^40, so
    // the next step of at most times 16 fits. The exact range is checked in parse_ipv4.
    if (value > 0xffffffffULL * 256) return std::nullopt;
  }
  return value;
}

// Tells whether the host has to be an IPv4 address, judged by its last label; one trailing dot is
// ignored.
bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      parts.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  const auto last = parts.back();
  // An all-digit label counts even when it is no valid number, such as "09", so parse_ipv4 refuses
  // the host instead of it passing as a name.
  if (!last.empty() && std::all_of(last.begin(), last.end(), ascii_digit)) return true;
  return ipv4_number(last).has_value();
}

// WHATWG IPv4 parsing: "127.1" and "0x7f.0.0.1" are 127.0.0.1. Nothing when invalid.
std::optional<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      parts.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Every part but the last stands for exactly one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part fills all remaining bytes: with four parts the shift is 8 and it must be below
  // 256, with two it is 24, and with one it is 32.
  const std::size_t shift = 8 * (5 - numbers.size());
  if (numbers.back() >= (std::uint64_t{1} << shift)) return std::nullopt;
  std::uint64_t address = numbers.back();
  // For "127.1" the last part gives 1 and 127 is shifted by 24 bits, which together print as
  // 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xff);
    if (i) out += '.';
  }
  return out;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // The shortest form is "[::]", four characters.
    if (input.back() != ']' || input.size() < 4) return std::nullopt;
    std::string out = "[";
    for (char c : input.substr(1, input.size() - 2)) {
      if (!(hex_value(c) >= 0 || c == ':' || c == '.')) return std::nullopt;
      out += lower(c);
    }
    return out + "]";
  }
  if (!special) {
    std::string out;
    append_encoded(out, input, Set::c0);
    return out;
  }
  // Decoding comes before the checks, so an encoded "%2F" is refused like a plain "/", and
  // "ex%61mple" becomes "example".
  const std::string decoded = percent_decode(input);
  std::string host;
  for (char raw : decoded) {
    const auto c = static_cast<unsigned char>(raw);
    if (c >= 0x80) return std::nullopt;  // would need IDNA
    if (c <= 0x20 || c == 0x7f ||
        std::string_view("#%/:<>?@[\\]^|").find(raw) != std::string_view::npos)
      return std::nullopt;
    host += lower(raw);
  }
  if (host.empty()) return std::nullopt;
  if (ends_in_number(host)) return parse_ipv4(host);
  return host;
}

bool single_dot(std::string_view s) {
  return s == "." || s == "%2e" || s == "%2E";
}
// The escaped spellings count too, in either case, because append_encoded leaves "%2e" untouched.
bool double_dot(std::string_view s) {
  std::string l;
  for (char c : s) l += lower(c);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Parses a hierarchical path onto `segments` (which holds the base's segments for a relative one).
void parse_path(std::string_view text, bool special, std::vector<std::string>& segments) {
  std::string buffer;
  // The extra step at i == size flushes the last segment, so even an empty text adds one empty
  // segment.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    const char c = end ? '\0' : text[i];
    const bool slash = !end && (c == '/' || (special && c == '\\'));
    if (end || slash) {
      if (double_dot(buffer)) {
        // A ".." with nothing left to remove is dropped, so a path cannot climb above its root.
        if (!segments.empty()) segments.pop_back();
        // A closing dot segment leaves an empty one behind for the trailing slash: "a/b/.." gives
        // "/a/".
        if (!slash) segments.emplace_back();
      } else if (single_dot(buffer) && !slash) {
        segments.emplace_back();
      } else if (!single_dot(buffer)) {
        segments.push_back(buffer);
      }
      buffer.clear();
    } else {
      append_encoded(buffer, std::string_view(&text[i], 1), Set::path);
    }
  }
}

std::string join_segments(const std::vector<std::string>& segments) {
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  return out;
}

// The reverse of join_segments: "/a/b/" gives "a", "b" and an empty segment, which keeps the
// trailing slash. The scan starts at 1 because the path opens with a slash.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> segments;
  if (path.empty()) return segments;
  std::size_t start = 1;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return segments;
}

bool is_slash_char(char c, bool special) {
  return c == '/' || (special && c == '\\');
}

// Splits "rest" into path, query and fragment and stores them.
void parse_tail(std::string_view rest, Url& url, bool special, std::vector<std::string> segments,
                bool hierarchical, bool keep_query) {
  // The fragment is cut off first, so a "?" behind the "#" stays part of the fragment.
  const auto hash = rest.find('#');
  std::string_view before_fragment = rest.substr(0, hash);
  if (hash != std::string_view::npos) {
    std::string fragment;
    append_encoded(fragment, rest.substr(hash + 1), Set::fragment);
    url.fragment = std::move(fragment);
  }
  const auto question = before_fragment.find('?');
  std::string_view path = before_fragment.substr(0, question);
  if (question != std::string_view::npos) {
    std::string query;
    append_encoded(query, before_fragment.substr(question + 1),
                   special ? Set::special_query : Set::query);
    url.query = std::move(query);
  } else if (!keep_query) {
    url.query.reset();
  }
  // An opaque path is kept as one text: no segments and no dot handling.
  if (!hierarchical) {
    url.path.clear();
    append_encoded(url.path, path, Set::c0);
    return;
  }
  // The slash that opens an absolute path is not a segment boundary.
  if (!path.empty() && is_slash_char(path.front(), special)) path.remove_prefix(1);
  // The segments passed in are the starting point, so ".." in the text can remove the base's
  // segments as well.
  parse_path(path, special, segments);
  url.path = join_segments(segments);
}

bool parse_authority(std::string_view authority, Url& url, bool special) {
  // The last "@" divides user and host. In "a@b@host" the user is "a@b", stored as "a%40b".
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto colon = userinfo.find(':');
    append_encoded(url.username, userinfo.substr(0, colon), Set::userinfo);
    if (colon != std::string_view::npos)
      append_encoded(url.password, userinfo.substr(colon + 1), Set::userinfo);
    authority.remove_prefix(at + 1);
  }
  // Only a colon outside brackets opens the port, since an IPv6 host has colons of its own.
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) {
      colon = i;
      break;
    }
  }
  const std::string_view host_text = authority.substr(0, colon);
  if (host_text.empty()) {
    if (special) return false;
    url.host = "";
  } else {
    auto host = parse_host(host_text, special);
    if (!host) return false;
    url.host = *host;
  }
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // A colon with no digits after it is accepted and means no port.
    if (!port.empty()) {
      std::uint32_t value = 0;
      for (char c : port) {
        if (!ascii_digit(c)) return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so value cannot overflow however long the text is.
        if (value > 65535) return false;
      }
      if (default_port(url.scheme) != value) url.port = static_cast<std::uint16_t>(value);
    }
  }
  return true;
}

bool is_slash(char c, bool special) {
  return c == '/' || (special && c == '\\');
}

std::optional<Url> parse_after_scheme(std::string_view rest, Url url, const Url* base) {
  const bool special = is_special(url.scheme);
  // "http:foo" relative to an http base is a relative reference.
  if (special && base && base->scheme == url.scheme &&
      !(rest.size() >= 1 && is_slash(rest[0], true))) {
    // User, host and port come from the base; path and query are taken from the text.
    Url out = *base;
    out.fragment.reset();
    auto segments = split_path(base->path);
    if (!segments.empty()) segments.pop_back();
    parse_tail(rest, out, special, std::move(segments), true, false);
    return out;
  }
  if (special || (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/')) {
    // A special scheme may have any number of slashes here, even none, so "https:example" has the
    // host "example". For other schemes exactly the two slashes are skipped and a third begins the
    // path.
    std::size_t i = 0;
    while (i < rest.size() && is_slash(rest[i], special) && (special || i < 2)) ++i;
    const std::size_t end = rest.find_first_of(special ? "/\\?#" : "/?#", i);
    if (!parse_authority(rest.substr(i, end == std::string_view::npos ? rest.npos : end - i), url,
                         special))
      return std::nullopt;
    parse_tail(end == std::string_view::npos ? std::string_view{} : rest.substr(end), url, special,
               {}, true, false);
    if (special && url.path.empty()) url.path = "/";
    return url;
  }
  // Without "//" there is no host: "x:/a" has a path of segments, "x:a" an opaque one.
  parse_tail(rest, url, false, {}, rest.starts_with("/"), false);
  return url;
}

}  // namespace

// The host's presence, not its content, decides on "//", so an empty host still writes it. A
// password without a user name is written as ":password@".
std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<Url> parse_url(std::string_view input, const Url* base) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
    input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  // Tabs and line breaks are removed anywhere in the input, even inside the scheme or host. The
  // view below points into this copy, which must live until the parts are stored.
  std::string text;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  std::string_view view = text;

  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  if (!view.empty() && ascii_alpha(view[0])) {
    std::size_t i = 1;
    while (i < view.size() && (ascii_alpha(view[i]) || ascii_digit(view[i]) || view[i] == '+' ||
                               view[i] == '-' || view[i] == '.'))
      ++i;
    // Without the ":" the letters are no scheme, so "study/bank" goes on as a relative reference.
    if (i < view.size() && view[i] == ':') {
      Url url;
      for (char c : view.substr(0, i)) url.scheme += lower(c);
      return parse_after_scheme(view.substr(i + 1), url, base);
    }
  }
  if (!base) return std::nullopt;
  const bool special = is_special(base->scheme);
  // Such a base has no segments to resolve against, so only a new fragment can be applied to it.
  if (!base->host && !base->path.starts_with("/")) {
    if (!view.starts_with("#")) return std::nullopt;  // a base with an opaque path
    Url out = *base;
    std::string fragment;
    append_encoded(fragment, view.substr(1), Set::fragment);
    out.fragment = std::move(fragment);
    return out;
  }
  // "//host/x" takes just the scheme from the base; user, host and port come from the text.
  if (view.size() >= 2 && is_slash(view[0], special) && is_slash(view[1], special)) {
    Url url;
    url.scheme = base->scheme;
    return parse_after_scheme(view, url, nullptr);
  }
  Url out = *base;
  out.fragment.reset();
  // An empty reference is the base itself, query included, without its fragment.
  if (view.empty()) return out;
  // The empty segment list replaces the whole path of the base, while its host stays.
  if (is_slash(view[0], special)) {
    parse_tail(view, out, special, {}, true, false);
    return out;
  }
  if (view[0] == '?') {
    const auto hash = view.find('#');
    std::string query;
    // The count leaves out the "?" itself: in "?a#b" the hash is at 2, so one character is taken.
    append_encoded(query, view.substr(1, hash == view.npos ? view.npos : hash - 1),
                   special ? Set::special_query : Set::query);
    out.query = std::move(query);
    if (hash != view.npos) {
      std::string fragment;
      append_encoded(fragment, view.substr(hash + 1), Set::fragment);
      out.fragment = std::move(fragment);
    }
    return out;
  }
  // Path and query of the base both stay.
  if (view[0] == '#') {
    std::string fragment;
    append_encoded(fragment, view.substr(1), Set::fragment);
    out.fragment = std::move(fragment);
    return out;
  }
  // The base's last segment gives way to the reference: "c" against "/a/b" is "/a/c", and against
  // "/a/" it is "/a/c" too, because the segment removed there is empty.
  auto segments = split_path(base->path);
  if (!segments.empty()) segments.pop_back();
  parse_tail(view, out, special, std::move(segments), true, false);
  return out;
}

// Form encoding differs from the path rules: a space becomes "+", and "~" is encoded. "a b&c"
// gives "a+b%26c", so the result can stand as a name or value between "&" and "=".
std::string form_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (ascii_alpha(static_cast<char>(c)) || ascii_digit(static_cast<char>(c)) || c == '*' ||
               c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace control
