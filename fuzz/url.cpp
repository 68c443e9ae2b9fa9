// The URL parser: what parses serialises to a text that parses to the same URL and the same
// text again, alone and resolved against a base (the input's first line); the form encoding
// reads back what it wrote; the service address check and path segments keep their promises.
#include <string>

#include "core/base/url.hpp"
#include "core/control/service_address.hpp"
#include "support.hpp"

namespace {

// Compares part by part, since two URLs with the same text could still divide it differently
// between, say, host and path.
void same_parts(const base::Url& a, const base::Url& b, const std::string& href) {
  fuzz::expect(a.scheme() == b.scheme() && a.username() == b.username() &&
                   a.password() == b.password() && a.host() == b.host() && a.port() == b.port() &&
                   a.path() == b.path() && a.query() == b.query() && a.fragment() == b.fragment(),
               "a re-parsed URL has the same parts", href);
}

// parse(href()) is the same URL, and its href is the same text.
void idempotent(const base::Url& url) {
  // The input text itself is not compared, only the serialised form, because parsing may normalise
  // what it reads.
  const std::string href = url.href();
  const auto again = base::Url::parse(href);
  fuzz::expect(again.has_value(), "a serialised URL parses", href);
  fuzz::expect(again->href() == href, "serialising a re-parsed URL gives the same text",
               href + " -> " + again->href());
  same_parts(url, *again, href);
}

void check_form(std::string_view text) {
  const auto pairs = base::form::decode(text);
  const std::string encoded = base::form::encode(pairs);
  // Pairs are compared instead of texts, since one pair can be written in several ways: a=A and
  // a=%41 mean the same.
  fuzz::expect(base::form::decode(encoded) == pairs, "form pairs read back as encoded", encoded);
  for (const auto& [name, value] : pairs) {
    const std::string component = base::form::encode_component(value);
    fuzz::expect(component.find_first_of("&= ") == std::string::npos,
                 "an encoded component holds no separator", component);
    // The fixed name makes the component a whole pair. With the value "a&b", an unescaped "&"
    // would give two pairs and fail the size check.
    const auto alone = base::form::decode("n=" + component);
    fuzz::expect(alone.size() == 1 && alone[0].second == value,
                 "an encoded component reads back alone", component);
  }
  (void)base::percent_decode(text);
}

// A refused text ends the check; an accepted one must be a fixed point, so normalising its href
// again changes nothing.
void check_service_address(std::string_view text) {
  const auto address = control::normalize_service_address(text);
  if (!address) return;
  const std::string href = address->href();
  const auto again = control::normalize_service_address(href);
  fuzz::expect(again && again->href() == href, "a service address normalises to itself", href);
  fuzz::expect(!address->query() && !address->fragment() && address->username().empty() &&
                   address->password().empty(),
               "a service address has no query, fragment, user or password", href);
  // The scheme is not compared with http: anything other than https needs a loopback host.
  fuzz::expect(address->scheme() == "https" || control::is_loopback_host(*address),
               "http only on loopback", href);
}

void check_segment(std::string_view text) {
  const std::string segment = control::path_segment(text);
  // The backslash is included because URL parsers treat it as a slash in http and https addresses.
  fuzz::expect(segment.find_first_of("/?#\\") == std::string::npos,
               "a path segment adds no segment, query or fragment", segment);
  // A result of ".." is exempt from the round trip; every other segment must decode to the exact
  // input.
  if (segment != "..")
    fuzz::expect(base::percent_decode(segment) == text, "a path segment decodes to its text");
  (void)control::tenant_path(text, "courses");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  if (const auto url = base::Url::parse(text)) idempotent(*url);

  const std::size_t line = text.find('\n');
  if (line != std::string_view::npos) {
    const std::string_view reference = text.substr(line + 1);
    if (const auto base_url = base::Url::parse(text.substr(0, line))) {
      idempotent(*base_url);
      if (const auto resolved = base_url->resolve(reference)) idempotent(*resolved);
    }
  }
  // These three take the whole input, newline included, whether or not it parsed as a URL.
  check_form(text);
  check_service_address(text);
  check_segment(text);
  return 0;
}
