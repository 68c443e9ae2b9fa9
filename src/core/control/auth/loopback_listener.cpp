/*
 * Accepts browser connections on a loopback port and hands them to a callback until one yields a
 * result. open binds and reads back the port, which the caller needs for its redirect address;
 * wait then polls the non-blocking listener, so the cancel flag and the time limit are noticed
 * even when nobody connects. An accepted socket is closed after its callback returns.
 */
#include "core/control/auth/loopback_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace control::auth {
namespace {

// Closes its descriptor on every way out of a scope; release gives up ownership by leaving -1
// behind, which the destructor skips.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool is_loopback_peer(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

}  // namespace

std::expected<LoopbackListener, std::string> LoopbackListener::open() {
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bound.sin_port = 0;
  if (listener.get() < 0 ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      ::listen(listener.get(), 8) != 0 ||
      ::fcntl(listener.get(), F_SETFL, ::fcntl(listener.get(), F_GETFL) | O_NONBLOCK) != 0)
    return std::unexpected("无法启动本机登录回调");
  // Port 0 let the system choose, so the real port is known only after the bind.
  socklen_t bound_size = sizeof bound;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &bound_size) != 0)
    return std::unexpected("无法获取登录回调地址");
  return LoopbackListener(listener.release(), ntohs(bound.sin_port));
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

std::expected<std::string, std::string> LoopbackListener::wait(
    const ControlClient& client, const CancelFlag& cancel, const WaitTexts& texts,
    const std::function<Answered(int fd)>& answer, std::int64_t limit_ms) const {
  const std::int64_t start = client.clock().steady_ms();
  for (;;) {
    if (cancel && cancel->load()) return std::unexpected(std::string(texts.cancelled));
    if (client.clock().steady_ms() - start > limit_ms)
      return std::unexpected(std::string(texts.timed_out));
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &peer_size, SOCK_CLOEXEC);
    if (fd < 0) {
      // No waiting connection, an interrupted call or a peer that already gave up is no failure;
      // the loop sleeps briefly, then checks cancel and limit again.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        continue;
      }
      return std::unexpected(std::string(texts.failed));
    }
    Socket connection(fd);
    if (!is_loopback_peer(peer)) continue;
    // An empty optional closes this connection and goes on listening; a held error ends the wait
    // just as a success does.
    if (auto result = answer(fd)) return std::move(*result);
  }
}

}  // namespace control::auth
