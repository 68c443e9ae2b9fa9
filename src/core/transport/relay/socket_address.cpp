/*
 * Turns numeric address text into a socket address that connect() can take, and compares two such
 * addresses byte by byte.
 */
#include "core/transport/relay/socket_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <string>

namespace transport::relay {

bool SocketAddress::operator==(const SocketAddress& other) const {
  // Comparing raw bytes works because storage starts zeroed, so padding and fields the parser
  // leaves unset are equal on both sides.
  return length == other.length && std::memcmp(&storage, &other.storage, length) == 0;
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  // The last colon separates the port, which leaves the colons of a bracketed IPv6 host alone. An
  // unbracketed "::1:80" yields the host "::1" and fails the IPv4 parse below.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view port_text = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, ec] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The end check refuses trailing text such as "80x"; a number too large for unsigned is caught
  // by ec.
  if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() ||
      port > 65535 || port_text.front() == '+')
    return std::nullopt;
  std::string_view host = text.substr(0, colon);
  SocketAddress out;
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 2 || host.back() != ']') return std::nullopt;
    const std::string h(host.substr(1, host.size() - 2));
    auto* six = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, h.c_str(), &six->sin6_addr) != 1) return std::nullopt;
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(static_cast<std::uint16_t>(port));
    out.length = sizeof(sockaddr_in6);
    return out;
  }
  // inet_pton needs a terminated string, which a string_view does not guarantee.
  const std::string h(host);
  auto* four = reinterpret_cast<sockaddr_in*>(&out.storage);
  if (inet_pton(AF_INET, h.c_str(), &four->sin_addr) != 1) return std::nullopt;
  four->sin_family = AF_INET;
  four->sin_port = htons(static_cast<std::uint16_t>(port));
  out.length = sizeof(sockaddr_in);
  return out;
}

}  // namespace transport::relay
