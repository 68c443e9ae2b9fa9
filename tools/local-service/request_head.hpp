#pragma once
// The head of one request, read and checked before the HTTP parser sees it: the framing must be
// sound, and what it announces must fit the route, or the request is refused unread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace local_service {

struct RequestHead {
  std::string method;
  std::string path;  // decoded, without the query
  std::optional<std::size_t> content_length;
  bool chunked = false;
  std::string host;  // the one Host field's value
};

// A refusal: the status, its message and, for 405, the Allow header.
struct Refusal {
  int status = 400;
  std::string message;
  std::string allow;
};

// Parses a head that ends with its empty line; a 400 refusal for broken framing (a request
// line that is not "METHOD /target HTTP/1.x", a header line without a name, a control
// character such as a bare CR, LF or NUL in the target or a field, a Content-Length that is
// not one decimal number, a transfer coding other than chunked, both framings, or not exactly
// one Host field).
std::optional<RequestHead> parse_head(std::string_view text, Refusal& refusal);

// Whether a Host value names this service: the loopback address or "localhost", with its port.
bool names_service(std::string_view host, int port);

}  // namespace local_service
