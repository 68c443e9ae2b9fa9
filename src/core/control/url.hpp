#pragma once
// URL parsing after the WHATWG URL rules, as far as the service client needs them: absolute
// URLs, relative references against a base, lower-cased scheme and host, default ports dropped,
// dot segments resolved, and percent-encoding of path, query and fragment.
// Not covered: internationalised (non-ASCII) host names, which are refused, and the rewriting of
// IPv6 addresses to their shortest form (an IPv6 host is only checked and lower-cased).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace control {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // none for URLs without an authority (mailto:x)
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  std::string path;  // serialised: "/a/b" for hierarchical URLs, the opaque text otherwise
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  std::string href() const;
  bool same_origin(const Url& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
  friend bool operator==(const Url&, const Url&) = default;
};

// Parses `input`, as a reference relative to `base` when one is given. Nothing on failure.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// application/x-www-form-urlencoded bytes of one name or value: space as "+", the unreserved
// characters * - . _ and ASCII letters and digits as they are, everything else as %XX.
std::string form_encode(std::string_view text);

}  // namespace control
