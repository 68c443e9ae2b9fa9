#pragma once
// URLs parsed, normalised and resolved the way browsers do (the WHATWG URL rules), and the
// application/x-www-form-urlencoded form encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

class Url {
 public:
  // None when the text is not a URL (relative references need a base).
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  // The reference resolved against this URL.
  std::optional<Url> resolve(std::string_view reference) const { return parse(reference, this); }

  // The normalised text.
  std::string href() const;

  const std::string& scheme() const { return scheme_; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // The serialised host: a lower-case domain, a dotted IPv4 address, "[...]" for IPv6, or an
  // opaque host of a non-special scheme. None when the URL has no host; may be empty.
  const std::optional<std::string>& host() const { return host_; }
  // None for the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }
  std::string path() const;
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool is_special() const;
  // Same scheme, host and port.
  bool same_origin(const Url& other) const {
    return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
  }
  // Replaces the query with text that is already percent-encoded (without "?").
  void set_query(std::optional<std::string> encoded) { query_ = std::move(encoded); }

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend class UrlParser;
  void append_path(std::string& out) const;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  bool opaque_path_ = false;  // path_ then holds the one opaque path text
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// True for the hosts "localhost", "127.0.0.1", "::1" and "[::1]" only.
bool is_loopback_host(const Url& url);

// Percent-decoding of bytes: "%" and two hexadecimal digits give one byte; other bytes (and a
// "%" without two digits after it) are copied.
std::string percent_decode(std::string_view text);

namespace form {
// name=value pairs joined by "&"; bytes outside ASCII letters, digits and "*-._" are
// percent-encoded, a space as "+".
std::string encode(const std::vector<std::pair<std::string, std::string>>& pairs);
std::string encode_component(std::string_view text);
std::vector<std::pair<std::string, std::string>> decode(std::string_view text);
}  // namespace form

}  // namespace base
