#include "server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "routes.hpp"

namespace local_service {
namespace {

thread_local std::uint64_t tls_connection = 0;
thread_local int tls_socket = -1;

// httplib hands every accepted socket to its task queue once; wrapping the queue lets us count
// connections and tell handlers which connection they serve.
class CountingQueue : public httplib::TaskQueue {
 public:
  CountingQueue(State& state, std::size_t threads) : state_(state), pool_(threads) {}
  void enqueue(std::function<void()> fn) override {
    std::uint64_t id = 0;
    {
      std::lock_guard lock(state_.mutex);
      id = ++state_.connections;
    }
    pool_.enqueue([id, fn = std::move(fn)] {
      tls_connection = id;
      fn();
      tls_connection = 0;
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  State& state_;
  httplib::ThreadPool pool_;
};

// Closes the request's TCP connection without an answer.
void drop_connection() {
  if (tls_socket >= 0) ::shutdown(tls_socket, SHUT_RDWR);
}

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

// One TCP connection as httplib reads and writes it. Unlike httplib's own stream, it sends a
// whole answer (status line, headers and body) in one write instead of one per part, reads
// without polling first when the request is already there, and looks up the two addresses
// once per connection rather than once per request: on loopback these system calls and the
// extra segment were most of the cost of a request.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, int read_timeout_ms) : fd_(fd), read_timeout_ms_(read_timeout_ms) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      address_text(address, remote_ip_, remote_port_);
    length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      address_text(address, local_ip_, local_port_);
  }

  bool is_readable() const override { return buffered() || ready(read_timeout_ms_); }
  bool is_writable() const override { return !failed_; }

  ssize_t read(char* ptr, std::size_t size) override {
    if (!buffered()) {
      // Whatever the peer must see before it sends more (an interim "100 Continue").
      if (!flush()) return -1;
      const ssize_t n = receive();
      if (n <= 0) return n;
      in_begin_ = 0;
      in_end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, in_end_ - in_begin_);
    std::memcpy(ptr, in_.data() + in_begin_, n);
    in_begin_ += n;
    return static_cast<ssize_t>(n);
  }

  // The first part of an answer (its head) is held back and goes out with the next part, so
  // that a body with a known length leaves in one segment; every later part goes out at once,
  // so chunked answers still stream.
  ssize_t write(const char* ptr, std::size_t size) override {
    if (failed_) return -1;
    if (hold_next_) {
      hold_next_ = false;
      out_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    bool sent = false;
    if (out_.size() + size <= kMaxJoined) {
      out_.append(ptr, size);
      sent = send_held();
    } else {
      sent = send_held() && send_all(ptr, size);
    }
    return sent ? static_cast<ssize_t>(size) : -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remote_ip_;
    port = remote_port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = local_ip_;
    port = local_port_;
  }
  socket_t socket() const override { return fd_; }

  // Sends what the answer has written so far; the next write starts a new answer.
  bool flush() {
    hold_next_ = true;
    return send_held();
  }

  // Waits for the next request of a kept-alive connection, for at most `timeout`, giving up
  // early when `running` turns false.
  template <class Running>
  bool wait_for_request(std::chrono::seconds timeout, Running running) const {
    if (buffered()) return true;
    constexpr int kSliceMs = 50;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (running()) {
      if (ready(kSliceMs)) return true;
      if (failed_ || std::chrono::steady_clock::now() >= end) return false;
    }
    return false;
  }

 private:
  static constexpr std::size_t kMaxJoined = 64 * 1024;

  bool buffered() const { return in_begin_ < in_end_; }

  // True when a read would not block; false on time-out or a broken connection.
  bool ready(int timeout_ms) const {
    pollfd p{fd_, POLLIN, 0};
    int n = 0;
    do {
      n = ::poll(&p, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    if (n < 0) failed_ = true;
    return n > 0;
  }

  ssize_t receive() {
    ssize_t n = 0;
    do {
      n = ::recv(fd_, in_.data(), in_.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    if (!ready(read_timeout_ms_)) return -1;
    do {
      n = ::recv(fd_, in_.data(), in_.size(), 0);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  bool send_held() {
    if (out_.empty()) return !failed_;
    const bool sent = send_all(out_.data(), out_.size());
    out_.clear();
    return sent;
  }

  // The socket blocks with httplib's write time-out, so a send that stalls fails in time.
  bool send_all(const char* data, std::size_t size) const {
    while (size > 0 && !failed_) {
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return !failed_;
  }

  int fd_;
  int read_timeout_ms_;
  std::string remote_ip_, local_ip_;
  int remote_port_ = -1, local_port_ = -1;
  std::array<char, 4096> in_{};
  std::size_t in_begin_ = 0, in_end_ = 0;
  std::string out_;
  bool hold_next_ = true;
  mutable bool failed_ = false;
};

// httplib's server with its connections served through ConnectionStream.
class HttpServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override {
    const auto read_timeout_ms =
        static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000);
    ConnectionStream stream(sock, read_timeout_ms);
    const auto running = [this] { return svr_sock_ != INVALID_SOCKET; };
    tls_socket = sock;
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!stream.wait_for_request(std::chrono::seconds(keep_alive_timeout_sec_), running)) break;
      bool closed = false;
      ok = process_request(stream, left == 1, closed, nullptr);
      ok = stream.flush() && ok;
      if (!ok || closed) break;
    }
    tls_socket = -1;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }
};

// httplib gzips every JSON answer for a client that accepts gzip. Below about a kilobyte that
// saves almost nothing (most answers shrink by a byte or two) while setting up the compressor
// here and the decompressor in the client costs more than the whole exchange on loopback, so
// small answers go out as they are, as most web servers do.
constexpr std::size_t kSmallestCompressedBody = 1024;

void send_small_body_plain(httplib::Response& res) {
  if (res.body.empty() || res.body.size() >= kSmallestCompressedBody) return;
  const std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  auto body = std::make_shared<const std::string>(std::move(res.body));
  res.body.clear();
  // A body from a provider, unlike res.body, is never compressed.
  res.set_content_provider(body->size(), type,
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

std::string path_of(const httplib::Request& req) {
  const auto query = req.target.find('?');
  return query == std::string::npos ? req.target : req.target.substr(0, query);
}

}  // namespace

Handler Routes::wrap(Handler handler) {
  // Routes is a registration helper that does not outlive the constructor; capture the state.
  return [&state = state_, handler = std::move(handler)](const httplib::Request& req,
                                                         httplib::Response& res) {
    std::optional<FaultAction> fault;
    {
      std::lock_guard lock(state.mutex);
      state.record({0, current_connection(), req.method, req.path, req.target,
                    req.get_header_value("Idempotency-Key"), req.get_header_value("Authorization"),
                    req.get_header_value("Content-Type"), req.body});
      fault = state.faults.take(path_of(req));
    }
    if (fault && fault->delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
    if (fault && fault->drop) return drop_connection();
    if (!fault || !fault->answer) {
      try {
        handler(req, res);
      } catch (const FixtureMismatch& e) {
        std::fprintf(stderr, "local-classroom-service: %s %s: %s\n", req.method.c_str(),
                     req.path.c_str(), e.what());
        send_message(res, 500, std::string("fixture mismatch: ") + e.what());
      }
    } else {
      res.status = fault->status;
      if (!fault->location.empty()) res.set_header("Location", fault->location);
      res.set_content(fault->body, fault->content_type.c_str());
    }
    send_small_body_plain(res);
  };
}

void Routes::get(const std::string& pattern, Handler handler) {
  http_.Get(pattern, wrap(std::move(handler)));
}
void Routes::post(const std::string& pattern, Handler handler) {
  http_.Post(pattern, wrap(std::move(handler)));
}
void Routes::put(const std::string& pattern, Handler handler) {
  http_.Put(pattern, wrap(std::move(handler)));
}
void Routes::del(const std::string& pattern, Handler handler) {
  http_.Delete(pattern, wrap(std::move(handler)));
}

std::uint64_t current_connection() {
  return tls_connection;
}

Server::Server(State& state) : state_(state), http_(std::make_unique<HttpServer>()) {
  http_->new_task_queue = [this] { return new CountingQueue(state_, 32); };
  http_->set_keep_alive_max_count(1'000'000);
  http_->set_tcp_nodelay(true);  // headers and body go out in separate writes
  http_->set_keep_alive_timeout(30);
  add_control_routes(*http_, state_);
  Routes routes(*http_, state_);
  add_test_routes(routes);
  add_auth_routes(routes, state_);
  add_oidc_routes(routes, state_);
  add_email_routes(routes, state_);
  add_studio_routes(routes, state_);
  add_session_routes(routes, state_);
  add_diagnostics_routes(routes, state_);
  add_update_routes(routes);
  // Last: every other path is recorded too (and may carry a fault), then answered 404.
  const auto not_found = [](const httplib::Request&, httplib::Response& res) {
    send_message(res, 404, "接口不存在");
  };
  routes.get(".*", not_found);
  routes.post(".*", not_found);
  routes.put(".*", not_found);
  routes.del(".*", not_found);
}

Server::~Server() = default;

int Server::bind(int port) {
  if (port == 0) return http_->bind_to_any_port("127.0.0.1");
  return http_->bind_to_port("127.0.0.1", port) ? port : -1;
}

bool Server::run() {
  return http_->listen_after_bind();
}

void Server::stop() {
  http_->stop();
}

}  // namespace local_service
