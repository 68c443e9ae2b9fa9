/*
 * Turns the raw bytes of a request head into a RequestHead, or fills a Refusal with status 400 and
 * a message. The request line is split and checked first, then the header fields one by one; Host,
 * Content-Length and Transfer-Encoding are kept, and other fields only have to be well formed.
 * Rules that span several fields wait until the loop is over. A separate check compares a Host
 * value with the loopback names and a port.
 */
#include "request_head.hpp"

#include <httplib.h>

#include <algorithm>

namespace local_service {
namespace {

// Fifteen digits stay far below the 64-bit limit, so std::stoull below cannot throw out_of_range.
// Leading zeros count too.
constexpr std::size_t kMaxLengthDigits = 15;

bool is_token_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// ASCII only, as header names are: no locale lookup per character.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Controls other than the tab: a bare CR or LF would end the line for one reader and not for
// another, and a NUL ends it for C string readers.
bool has_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // controls.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
  });
}

// Returns nullopt so that a caller can fill the refusal and leave in one statement.
std::nullopt_t refuse(Refusal& refusal, std::string message) {
  refusal = {400, std::move(message), {}};
  return std::nullopt;
}

}  // namespace

std::optional<RequestHead> parse_head(std::string_view text, Refusal& refusal) {
  RequestHead head;
  std::size_t line_end = text.find("\r\n");
  if (line_end == std::string_view::npos) return refuse(refusal, "请求格式无效");
  const std::string_view line = text.substr(0, line_end);
  const auto first_space = line.find(' ');
  const auto last_space = line.rfind(' ');
  // Equal positions mean a single space, as in "GET /", which has no version.
  if (first_space == std::string_view::npos || first_space == last_space)
    return refuse(refusal, "请求格式无效");
  head.method = std::string(line.substr(0, first_space));
  // Everything between the outer spaces: "GET /a b HTTP/1.1" gives "/a b", which the space check
  // below refuses.
  const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
  const std::string_view version = line.substr(last_space + 1);
  if (!is_token(head.method) || target.empty() || target.front() != '/' ||
      target.find_first_of(" \t") != std::string_view::npos || has_control(target) ||
      (version != "HTTP/1.1" && version != "HTTP/1.0"))
    return refuse(refusal, "请求格式无效");
  const std::string_view raw_path = target.substr(0, target.find('?'));
  // The query is cut off before decoding, so "/a%3Fb?x=1" becomes "/a?b"; false keeps "+" as a
  // plus.
  head.path = httplib::detail::decode_url(std::string(raw_path), false);

  bool has_transfer_coding = false;
  bool has_host = false;
  std::size_t at = line_end + 2;
  while (at < text.size()) {
    line_end = text.find("\r\n", at);
    if (line_end == std::string_view::npos) return refuse(refusal, "请求格式无效");
    const std::string_view field = text.substr(at, line_end - at);
    at = line_end + 2;
    if (field.empty()) break;  // the head's end
    const auto colon = field.find(':');
    // The token check also refuses a space before the colon and a folded line, which starts with a
    // blank.
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon)) || has_control(field))
      return refuse(refusal, "请求头格式无效");
    const std::string_view name = field.substr(0, colon);
    const std::string_view value = trimmed(field.substr(colon + 1));
    if (same_name(name, "Host")) {
      if (has_host) return refuse(refusal, "请求头 Host 重复");
      has_host = true;
      head.host = std::string(value);
    } else if (same_name(name, "Content-Length")) {
      if (value.empty() || value.size() > kMaxLengthDigits ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refuse(refusal, "Content-Length 无效");
      const std::size_t length = std::stoull(std::string(value));
      // Repeats are accepted when their numbers agree, such as "5" and "05".
      if (head.content_length && *head.content_length != length)
        return refuse(refusal, "Content-Length 无效");
      head.content_length = length;
    } else if (same_name(name, "Transfer-Encoding")) {
      // "Chunked" passes, while "gzip, chunked" or a second field is refused.
      if (has_transfer_coding || !same_name(value, "chunked"))
        return refuse(refusal, "不支持此传输编码");
      has_transfer_coding = true;
      head.chunked = true;
    }
  }
  // Checked after the loop because the two fields may come in either order.
  if (head.chunked && head.content_length) return refuse(refusal, "请求同时声明了两种长度");
  if (!has_host) return refuse(refusal, "缺少请求头 Host");
  return head;
}

bool names_service(std::string_view host, int port) {
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos) return false;  // port 80, which is not ours
  const std::string_view name = host.substr(0, colon);
  // Compared as text, so "localhost:08080" does not match port 8080.
  if (host.substr(colon + 1) != std::to_string(port)) return false;
  return name == "127.0.0.1" || same_name(name, "localhost");
}

}  // namespace local_service
