#pragma once
#include <sys/socket.h>

#include <optional>
#include <string_view>

namespace transport::relay {

// A numeric "a.b.c.d:port" or "[v6]:port" as a socket address; host names are not resolved.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  bool operator==(const SocketAddress& other) const;
};

std::optional<SocketAddress> parse_socket_address(std::string_view text);

}  // namespace transport::relay
