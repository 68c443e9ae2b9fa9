/*
 * Moves bytes between a socket and httplib through an input buffer and a small held-back output,
 * under a deadline and a byte budget per request. The expected order is begin_request(),
 * read_head(), replace_head() if the head is reframed, limit_body(), and then httplib's own reads
 * and writes. A spent budget or deadline sets a flag that makes writes pretend to succeed, which
 * leaves the wire free for refuse(). A failed send or poll marks the connection as failed for
 * good.
 */
#include "connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "limits.hpp"

namespace local_service {
namespace {

using Clock = std::chrono::steady_clock;

// What one receive asks the socket for; with the head limit it bounds the buffer.
constexpr std::size_t kReceiveChunk = 16 * 1024;

// For any other address family the text comes out empty and `port` keeps its value.
void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

int milliseconds(Clock::duration d) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

const char* reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

}  // namespace

Connection::Connection(int fd) : fd_(fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    address_text(address, remote_ip_, remote_port_);
  // getpeername overwrote the length with the size it used, so it is set back to the full buffer.
  length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    address_text(address, local_ip_, local_port_);
  // A send that makes no progress fails in time rather than holding the worker.
  timeval stall{static_cast<time_t>(limits::kStallTime.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
}

bool Connection::is_readable() const {
  return buffered() > 0 || ready(wait_ms());
}

ssize_t Connection::read(char* ptr, std::size_t size) {
  // The budget counts the head as well, because httplib reads that through here too: a 200-byte
  // head with a 1000-byte body allows 1200.
  if (budget_ > 0 && consumed_ >= budget_) {
    over_budget_ = true;
    return -1;
  }
  if (buffered() == 0) {
    // Whatever the peer must see before it sends more (an interim "100 Continue").
    if (!flush()) return -1;
    in_.clear();
    in_begin_ = 0;
    const ssize_t n = receive();
    if (n <= 0) return n;
  }
  std::size_t n = std::min(size, buffered());
  // Stops exactly at the budget, so bytes of a pipelined next request stay buffered.
  if (budget_ > 0) n = std::min(n, budget_ - consumed_);
  std::memcpy(ptr, in_.data() + in_begin_, n);
  in_begin_ += n;
  consumed_ += n;
  return static_cast<ssize_t>(n);
}

// The first part of an answer (its head) is held back and goes out with the next part, so that
// a body with a known length leaves in one segment; every later part goes out at once, so
// chunked answers still stream.
ssize_t Connection::write(const char* ptr, std::size_t size) {
  if (over_budget_ || timed_out_) return static_cast<ssize_t>(size);  // answered by refuse()
  if (failed_) return -1;
  if (hold_next_) {
    hold_next_ = false;
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  bool sent = false;
  // Small parts are copied behind the held head to leave in one send; a larger one is sent from
  // the caller's memory after it.
  if (out_.size() + size <= kMaxJoined) {
    out_.append(ptr, size);
    sent = send_held();
  } else {
    sent = send_held() && send_all(ptr, size);
  }
  return sent ? static_cast<ssize_t>(size) : -1;
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = remote_ip_;
  port = remote_port_;
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = local_ip_;
  port = local_port_;
}

bool Connection::flush() {
  hold_next_ = true;
  return send_held();
}

// The deadline was set to the start plus the usual time, so adding the difference gives the start
// plus `time`, however late in the request this runs. A second call in the same request would
// shift it again.
void Connection::allow_time(std::chrono::seconds time) {
  deadline_ += time - limits::kRequestTime;
}

void Connection::begin_request() {
  deadline_ = Clock::now() + limits::kRequestTime;
  head_size_ = 0;
  consumed_ = 0;
  budget_ = 0;
  exact_body_ = false;
  over_budget_ = false;
  timed_out_ = false;
  // Drop what earlier requests read, keeping what a pipelining peer already sent.
  in_.erase(0, in_begin_);
  in_begin_ = 0;
}

// Searches from index 0 of the buffer, so it relies on begin_request() having dropped the bytes
// already read. After `incomplete` the partial head stays buffered, and a later call carries on
// with it.
HeadRead Connection::read_head(bool wait) {
  std::size_t searched = 0;
  for (;;) {
    if (request_line_too_long()) return HeadRead::too_large;
    const auto end = in_.find("\r\n\r\n", searched);
    if (end != std::string::npos) {
      if (end + 4 > limits::kHead) return HeadRead::too_large;
      head_size_ = end + 4;
      return HeadRead::complete;
    }
    if (in_.size() >= limits::kHead) return HeadRead::too_large;
    // The empty line may be split between two receives, so the last three bytes are searched
    // again: with 10 bytes ending in "\r\n\r", the next search starts at 7.
    searched = in_.size() < 3 ? 0 : in_.size() - 3;
    const ssize_t n = receive(wait);
    if (n == 0) return HeadRead::closed;
    if (n == -2) return HeadRead::incomplete;
    if (n < 0) return timed_out_ ? HeadRead::timed_out : HeadRead::closed;
  }
}

// Until a line end arrives, everything buffered counts as the request line, so an endless one is
// caught early.
bool Connection::request_line_too_long() const {
  const auto line_end = in_.find("\r\n");
  return (line_end == std::string::npos ? in_.size() : line_end) > limits::kRequestLine;
}

// Must run before any of the head is read and before limit_body(), which adds the head's size to
// the budget.
void Connection::replace_head(const std::string& text) {
  in_.replace(in_begin_, head_size_, text);
  head_size_ = text.size();
}

void Connection::refuse(int status, const std::string& json_body, const std::string& allow) {
  over_budget_ = false;
  timed_out_ = false;
  // Anything still held, such as an interim answer, has to go out ahead of the refusal.
  flush();
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  if (!allow.empty()) answer += "Allow: " + allow + "\r\n";
  answer += "Content-Type: application/json\r\nContent-Length: " +
            std::to_string(json_body.size()) + "\r\nConnection: close\r\n\r\n" + json_body;
  send_all(answer.data(), answer.size());
}

void Connection::linger() {
  flush();
  ::shutdown(fd_, SHUT_WR);
  lingering_ = true;
}

// Never blocks: true means nothing more is there for now, and the caller may try again later.
bool Connection::drain() {
  char sink[kReceiveChunk];
  for (;;) {
    ssize_t n = 0;
    do {
      n = ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool Connection::past_deadline() const {
  // A deadline at the clock's zero point means that no request has begun, and so no limit.
  return deadline_ != Clock::time_point{} && Clock::now() >= deadline_;
}

int Connection::wait_ms() const {
  int ms = milliseconds(limits::kStallTime);
  if (deadline_ != Clock::time_point{}) ms = std::min(ms, milliseconds(deadline_ - Clock::now()));
  // A negative time-out would make poll wait without end, so a deadline already past becomes 0.
  return std::max(ms, 0);
}

bool Connection::ready(int timeout_ms) const {
  pollfd p{fd_, POLLIN, 0};
  int n = 0;
  do {
    n = ::poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  if (n < 0) failed_ = true;
  // A hang-up also counts as ready; the recv that follows then reports it.
  return n > 0;
}

ssize_t Connection::receive(bool wait) {
  if (past_deadline()) {
    timed_out_ = true;
    return -1;
  }
  const std::size_t old_size = in_.size();
  // Grows the buffer so that recv writes straight into it; each way out cuts it back to what
  // arrived.
  in_.resize(old_size + kReceiveChunk);
  char* at = in_.data() + old_size;
  ssize_t n = 0;
  do {
    n = ::recv(fd_, at, kReceiveChunk, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // Returns before any time-out is noted, so a head that is merely unfinished does not mark the
    // request as timed out.
    if (!wait) {
      in_.resize(old_size);
      return -2;
    }
    if (past_deadline() || !ready(wait_ms())) {
      // Out of time for this request (or stalled past the stall time).
      timed_out_ = true;
      n = -1;
    } else {
      do {
        n = ::recv(fd_, at, kReceiveChunk, MSG_DONTWAIT);
      } while (n < 0 && errno == EINTR);
    }
  }
  in_.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  return n;
}

bool Connection::send_held() {
  if (out_.empty()) return !failed_;
  const bool sent = send_all(out_.data(), out_.size());
  // Dropped even after a failed send, since nothing more can go out on this connection.
  out_.clear();
  return sent;
}

bool Connection::send_all(const char* data, std::size_t size) const {
  while (size > 0 && !failed_) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that could
    // end the process.
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // The send time-out set in the constructor ends up here too, as an ordinary error.
    if (n <= 0) {
      failed_ = true;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return !failed_;
}

}  // namespace local_service
