#include "server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "routes.hpp"

namespace local_service {
namespace {

thread_local std::uint64_t tls_connection = 0;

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

int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Closes the request's TCP connection without an answer. httplib does not expose the socket,
// so find it among our descriptors by its two ports.
void drop_connection(const httplib::Request& req) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage local{}, peer{};
    socklen_t local_len = sizeof local, peer_len = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
    if (port_of(local) == req.local_port && port_of(peer) == req.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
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
    if (fault && fault->drop) return drop_connection(req);
    if (!fault || !fault->answer) return handler(req, res);
    res.status = fault->status;
    if (!fault->location.empty()) res.set_header("Location", fault->location);
    res.set_content(fault->body, fault->content_type.c_str());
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

Server::Server(State& state) : state_(state), http_(std::make_unique<httplib::Server>()) {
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
