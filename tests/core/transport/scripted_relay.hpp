#pragma once
// A UDP socket on loopback that plays the relay by hand: it reads what the client sent and
// sends the datagrams a test writes, so that the client's filing and counters can be driven
// packet by packet.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/realtime/relay_endpoint.hpp"

namespace test {

class ScriptedRelay {
 public:
  explicit ScriptedRelay(bool v6 = false) {
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    const int size = 8 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (v6) {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_addr = in6addr_loopback;
      socklen_t n = sizeof a;
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
          ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        throw std::runtime_error("bind");
      address_ = "[::1]:" + std::to_string(ntohs(a.sin6_port));
    } else {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t n = sizeof a;
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
          ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        throw std::runtime_error("bind");
      address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    }
  }
  ~ScriptedRelay() { ::close(fd_); }
  ScriptedRelay(const ScriptedRelay&) = delete;

  const std::string& address() const { return address_; }

  realtime::RelayEndpoint endpoint(std::uint8_t seed = 1) const {
    realtime::RelayEndpoint e;
    for (std::size_t i = 0; i < 80; ++i) e.ticket.push_back(static_cast<std::uint8_t>(seed + i));
    for (std::size_t i = 0; i < 32; ++i) e.key[i] = static_cast<std::uint8_t>(0xA0 + seed + i);
    e.address = address_;
    return e;
  }

  // The next datagram from the client, waiting at most a second; remembers who sent it.
  std::optional<std::vector<std::uint8_t>> next() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return std::nullopt;
    std::vector<std::uint8_t> buffer(2048);
    peer_length_ = sizeof peer_;
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&peer_), &peer_length_);
    if (got < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
  }
  // Drops whatever the client has sent so far.
  void drain() {
    std::vector<std::uint8_t> buffer(2048);
    while (::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                      reinterpret_cast<sockaddr*>(&peer_), &peer_length_) >= 0) {
    }
  }
  void send(const std::vector<std::uint8_t>& datagram) {
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer_),
             peer_length_);
  }
  // Reads up to the client's hello and answers it with a confirmation of `ticket`.
  bool confirm(const std::vector<std::uint8_t>& ticket) {
    for (auto d = next(); d; d = next()) {
      if (d->size() >= 5 && (*d)[4] == 1) {
        std::vector<std::uint8_t> c = {'P', 'C', 'R', '1', 2};
        c.insert(c.end(), ticket.begin(), ticket.begin() + 16);
        send(c);
        return true;
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
  std::string address_;
  sockaddr_storage peer_{};
  socklen_t peer_length_ = sizeof peer_;
};

}  // namespace test
