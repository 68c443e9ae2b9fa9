/*
 * Builds complete HTTP/1.1 messages as strings and leaves sending them to the caller. One path
 * serialises a handler's response, replacing its framing headers with ones that follow the
 * options; the other builds a short JSON refusal that closes the connection. Both take their
 * status text from the same table, and nothing is kept between calls.
 */
#include "wire_answer.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "fixtures.hpp"

namespace local_service {
namespace {

constexpr std::size_t kChunk = 1000;

// A code not listed here, such as 206, still gets a non-empty phrase from the default, so the
// status line keeps its three parts.
const char* reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 425:
      return "Too Early";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 507:
      return "Insufficient Storage";
    default:
      return "Status";
  }
}

bool same_name(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal reads as many characters from b as a has. The casts
  // matter because std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string wire_answer(const httplib::Response& res, const WireOptions& options) {
  const int status = res.status == -1 ? 200 : res.status;
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  // The extra 1/64 covers chunk framing: a full chunk adds 7 bytes ("3e8", two CRLFs) per 1000,
  // and 1000/64 allows 15. This is only an estimate; the string still grows if the headers need
  // more.
  out.reserve(out.size() + 256 + (options.head_only ? 0 : res.body.size() + res.body.size() / 64));
  for (const auto& [name, value] : res.headers) {
    // The framing is the server's own.
    if (same_name(name, "Content-Length") || same_name(name, "Transfer-Encoding") ||
        same_name(name, "Connection"))
      continue;
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  // Exactly one of the two framing headers is written, since a receiver uses it to find the end of
  // the body.
  if (options.chunked)
    out += "Transfer-Encoding: chunked\r\n";
  else
    out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  out += options.keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (options.head_only) return out;
  if (!options.chunked) return out += res.body;
  // A body of 2500 bytes goes out as chunks of 3e8, 3e8 and 1f4 (1000, 1000 and 500 in hex). An
  // empty body skips the loop, leaving just the terminator.
  for (std::size_t at = 0; at < res.body.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, res.body.size() - at);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size;
    out.append(res.body, at, n);
    out += "\r\n";
  }
  // The zero-size chunk marks the end of the body; without it a client would keep waiting for
  // more.
  return out += "0\r\n\r\n";
}

std::string wire_refusal(int status, const std::string& message, const std::string& allow) {
  // Serialised before the head because Content-Length must count the JSON text, not the bare
  // message.
  const std::string body = Json{{"message", message}}.dump();
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  if (!allow.empty()) out += "Allow: " + allow + "\r\n";
  return out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace local_service
