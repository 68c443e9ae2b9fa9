#include "server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "connection.hpp"
#include "limits.hpp"
#include "redaction.hpp"
#include "request_head.hpp"
#include "routes.hpp"
#include "waiting_room.hpp"
#include "worker_pool.hpp"

namespace local_service {
namespace {

thread_local std::uint64_t tls_connection = 0;
thread_local int tls_socket = -1;
// Set by a handler that answered without reading the whole body: what is left of it must not
// be read as the next request, so the connection ends with the answer.
thread_local bool tls_body_unread = false;
// Set by drop_connection: the connection is cut, there is nothing to answer or drain.
thread_local bool tls_dropped = false;
// "http://127.0.0.1:PORT", set once when the server binds, before any handler runs.
std::string bound_origin;

// httplib hands every accepted socket to its task queue once; the queue numbers the
// connections so that handlers can tell which one they serve. Connections that wait for bytes
// wait in its room, and come back to its workers when the bytes are there.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  explicit ConnectionQueue(State& state)
      : state_(state),
        pool_(limits::kWorkers),
        room_(limits::kWaitingConnections, limits::kWaitingPerPeer) {}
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
  // Work for a connection that came back from the room.
  void resume(std::function<void()> fn) { pool_.enqueue(std::move(fn)); }
  WaitingRoom& room() { return room_; }
  void shutdown() override {
    room_.stop();
    pool_.shutdown();
  }

 private:
  State& state_;
  WorkerPool pool_;
  WaitingRoom room_;
};

// How long a worker waits for a next request before the connection goes to the room.
constexpr int kNextRequestWait = 2;  // ms

// One accepted connection, between the workers and the room; closed when the last holder lets
// it go.
struct Served {
  explicit Served(int fd) : connection(fd), fd(fd), id(tls_connection) {}
  ~Served() {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;

  Connection connection;
  const int fd;
  const std::uint64_t id;
  bool in_request = false;  // a head under way
  // Between requests: the connection closes when no byte came by then. In a head: the head
  // fails when no byte came by then (the stall time, within the request's time).
  std::chrono::steady_clock::time_point wait_until;
};

std::string message_json(const std::string& message) {
  return Json{{"message", message}}.dump();
}

// Chunked bodies carry a size line per chunk; this much framing is allowed beyond the limit.
std::size_t chunked_budget(std::size_t limit) {
  return limit + limit / 8 + 4096;
}

// httplib's server with each connection served through Connection, which checks every request
// head against the route table before httplib reads it.
class HttpServer : public httplib::Server {
 public:
  explicit HttpServer(const RouteTable& table) : table_(table) {}
  std::atomic<ConnectionQueue*> queue{nullptr};
  int port = 0;  // the port bound

  // httplib listens with a backlog of 5: a burst of connections beyond it waits for the
  // client's SYN retry, a second or more. Listening again only changes the backlog.
  void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    auto served = std::make_shared<Served>(sock);
    served->wait_until = std::chrono::steady_clock::now() + limits::kIdleTime;
    drive(served);
    return true;
  }

  // Serves what the connection has: whole requests on this worker, and waits for more in the
  // room. The connection closes when `served` is let go.
  void drive(const std::shared_ptr<Served>& served) {
    using Clock = std::chrono::steady_clock;
    Connection& connection = served->connection;
    tls_connection = served->id;
    tls_socket = served->fd;
    for (;;) {
      if (svr_sock_ == INVALID_SOCKET) break;  // stopping
      if (!served->in_request) {
        // A keep-alive client sends its next request at once, mostly: a moment's wait here
        // saves the trip through the room.
        if (!connection.has_bytes_soon(kNextRequestWait)) {
          if (Clock::now() >= served->wait_until) break;  // idle for the idle time
          connection.release_buffer();
          wait_for_bytes(served, false);
          break;
        }
        connection.begin_request();
        served->in_request = true;
        served->wait_until = std::min(connection.deadline(), Clock::now() + limits::kStallTime);
      }
      HeadRead read = connection.read_head(false);
      if (read == HeadRead::incomplete) {
        if (Clock::now() < served->wait_until) {
          wait_for_bytes(served, true);
          break;
        }
        read = HeadRead::timed_out;
      }
      bool ok = false;
      const bool keep = serve_one(connection, read, ok);
      served->in_request = false;
      served->wait_until = Clock::now() + limits::kIdleTime;
      if (!keep) {
        if (connection.lingering()) {
          served->wait_until = Clock::now() + limits::kLingerTime;
          drain(served);
        }
        break;
      }
    }
    tls_socket = -1;
    tls_connection = 0;
  }

  // What a refused peer still sends is read and dropped until it ends or the linger time is up,
  // waiting in the room in between.
  void drain(const std::shared_ptr<Served>& served) {
    if (!served->connection.drain() || std::chrono::steady_clock::now() >= served->wait_until)
      return;
    ConnectionQueue* q = queue.load();
    if (!q) return;
    q->room().wait({served->fd, served->connection.peer(), false, served->wait_until,
                    [this, q, served] { q->resume([this, served] { drain(served); }); }});
  }

  void wait_for_bytes(const std::shared_ptr<Served>& served, bool slow) {
    ConnectionQueue* q = queue.load();
    if (!q) return;
    q->room().wait({served->fd, served->connection.peer(), slow, served->wait_until,
                    [this, q, served] {
                      q->resume([this, served] {
                        // A head that made progress gets a new stall time.
                        if (served->in_request && served->connection.has_bytes_now())
                          served->wait_until =
                              std::min(served->connection.deadline(),
                                       std::chrono::steady_clock::now() + limits::kStallTime);
                        drive(served);
                      });
                    }});
  }

  // One request; false when the connection ends with it.
  bool serve_one(Connection& connection, HeadRead read, bool& ok) {
    ok = false;
    switch (read) {
      case HeadRead::closed:
      case HeadRead::incomplete:
        return false;
      case HeadRead::timed_out:
        return refuse(connection, 408, "请求超时");
      case HeadRead::too_large:
        return connection.request_line_too_long() ? refuse(connection, 414, "请求地址过长")
                                                  : refuse(connection, 431, "请求头过大");
      case HeadRead::complete:
        break;
    }
    Refusal refusal;
    const auto head = parse_head(connection.head(), refusal);
    if (!head) return refuse(connection, refusal.status, refusal.message);
    // A page on another host that resolves its name to 127.0.0.1 reaches us with its own name.
    if (!names_service(head->host, port)) return refuse(connection, 421, "请求的主机不是本服务");
    const RouteCheck route = table_.check(head->method, head->path);
    if (!route.allowed) {
      if (route.allow.empty()) return refuse(connection, 404, "接口不存在");
      return refuse(connection, 405, "不支持此请求方法", route.allow);
    }
    if (route.request_time.count() > 0) connection.allow_time(route.request_time);
    if (head->content_length) {
      if (*head->content_length > route.body_limit)
        return refuse(connection, 413, "请求内容过大");
      connection.limit_body(*head->content_length, true);
    } else if (head->chunked) {
      connection.limit_body(chunked_budget(route.body_limit), false);
    } else {
      connection.replace_head(with_empty_body(connection.head()));
      connection.limit_body(0, true);
    }
    bool closed = false;
    tls_body_unread = false;
    tls_dropped = false;
    ok = process_request(connection, false, closed, nullptr);
    if (tls_dropped) return false;
    if (connection.over_budget()) return refuse(connection, 413, "请求内容过大");
    if (connection.timed_out()) return refuse(connection, 408, "请求超时");
    ok = connection.flush() && ok;
    if (tls_body_unread || connection.body_unread()) {
      connection.linger();
      return false;
    }
    return ok && !closed;
  }

  static bool refuse(Connection& connection, int status, const std::string& message,
                     const std::string& allow = {}) {
    connection.refuse(status, message_json(message), allow);
    connection.linger();
    return false;
  }

  const RouteTable& table_;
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

constexpr std::size_t kChunk = 1000;

// Sends the answer's body in small chunks with no declared length, as a streaming server does.
void send_chunked(httplib::Response& res) {
  const std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");  // the provider sets it again
  auto body = std::make_shared<const std::string>(std::move(res.body));
  res.body.clear();
  res.set_chunked_content_provider(
      type.empty() ? "application/json" : type,
      [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset < body->size()) {
          const std::size_t n = std::min(kChunk, body->size() - offset);
          if (!sink.write(body->data() + offset, n)) return false;
        }
        if (offset + kChunk >= body->size()) sink.done();
        return true;
      });
}

// Compares in time independent of where the texts differ.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

Handler Routes::wrap(Handler handler) {
  // Routes is a registration helper that does not outlive the constructor; capture the state.
  return [&state = state_, handler = std::move(handler)](const httplib::Request& req,
                                                         httplib::Response& res) {
    std::optional<FaultAction> fault;
    RecordedRequest recorded{0,
                             current_connection(),
                             req.method,
                             req.path,
                             req.target,
                             req.get_header_value("Idempotency-Key"),
                             redacted_authorization(req.get_header_value("Authorization")),
                             req.get_header_value("Content-Type"),
                             {}};
    recorded.body = redacted_body(req.body, recorded.content_type);
    {
      std::lock_guard lock(state.mutex);
      state.record(std::move(recorded));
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
    if (fault && fault->chunked) return send_chunked(res);
    send_small_body_plain(res);
  };
}

void Routes::add(const std::string& method, const std::string& pattern, Handler handler,
                 std::size_t body_limit, bool fallback) {
  table_.add(method, pattern, body_limit, fallback);
  Handler wrapped = wrap(std::move(handler));
  if (method == "GET") http_.Get(pattern, std::move(wrapped));
  if (method == "POST") http_.Post(pattern, std::move(wrapped));
  if (method == "PUT") http_.Put(pattern, std::move(wrapped));
  if (method == "DELETE") http_.Delete(pattern, std::move(wrapped));
}

void Routes::get(const std::string& pattern, Handler handler) {
  add("GET", pattern, std::move(handler), limits::kSmallBody);
}
void Routes::post(const std::string& pattern, Handler handler, std::size_t body_limit) {
  add("POST", pattern, std::move(handler), body_limit);
}
void Routes::put(const std::string& pattern, Handler handler, std::size_t body_limit) {
  add("PUT", pattern, std::move(handler), body_limit);
}
void Routes::del(const std::string& pattern, Handler handler) {
  add("DELETE", pattern, std::move(handler), limits::kSmallBody);
}

void Routes::fallback(Handler handler) {
  for (const char* method : {"GET", "POST", "PUT", "DELETE"})
    add(method, ".*", handler, limits::kSmallBody, true);
}

void Routes::control(const std::string& method, const std::string& pattern, Handler handler) {
  const std::size_t body_limit = method == "POST" ? limits::kControlBody : 0;
  table_.add(method, pattern, body_limit);
  Handler checked = [token = test_token_, handler = std::move(handler)](
                        const httplib::Request& req, httplib::Response& res) {
    if (!same_secret(req.get_header_value("X-Test-Token"), token))
      return send_message(res, 403, "需要测试令牌");
    handler(req, res);
  };
  if (method == "GET") http_.Get(pattern, std::move(checked));
  if (method == "POST") http_.Post(pattern, std::move(checked));
  if (method == "DELETE") http_.Delete(pattern, std::move(checked));
}

std::uint64_t current_connection() {
  return tls_connection;
}

void drop_connection() {
  tls_dropped = true;
  if (tls_socket >= 0) ::shutdown(tls_socket, SHUT_RDWR);
}

void Routes::put_streamed(const std::string& pattern, StreamHandler handler,
                          std::size_t body_limit, std::chrono::seconds request_time) {
  table_.add("PUT", pattern, body_limit, false, request_time);
  http_.Put(pattern, [&state = state_, handler = std::move(handler)](
                         const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) {
    {
      std::lock_guard lock(state.mutex);
      state.record({0, current_connection(), req.method, req.path, req.target,
                    req.get_header_value("Idempotency-Key"),
                    redacted_authorization(req.get_header_value("Authorization")),
                    req.get_header_value("Content-Type"), {}});
    }
    // The body is there unless the head said none; the handler may answer before reading it.
    const bool has_body = req.has_header("Transfer-Encoding") ||
                          req.get_header_value("Content-Length") != "0";
    bool read_whole = !has_body;
    const httplib::ContentReader tracked(
        [&](httplib::ContentReceiver receiver) {
          read_whole = reader(std::move(receiver));
          return read_whole;
        },
        [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
          read_whole = reader(std::move(header), std::move(receiver));
          return read_whole;
        });
    handler(req, res, tracked);
    if (!read_whole) {
      tls_body_unread = true;
      res.set_header("Connection", "close");
    }
  });
}

Server::Server(State& state, ServerOptions options) : state_(state) {
  auto http = std::make_unique<HttpServer>(table_);
  HttpServer* server = http.get();
  http->new_task_queue = [this, server] {
    auto* queue = new ConnectionQueue(state_);
    server->queue = queue;
    return queue;
  };
  http->set_keep_alive_max_count(1'000'000);
  http->set_tcp_nodelay(true);  // headers and body go out in separate writes
  http->set_payload_max_length(limits::kLargestBody);
  http->set_keep_alive_timeout(limits::kIdleTime.count());  // what the Keep-Alive header says
  http_ = std::move(http);

  Routes routes(*http_, table_, state_, options.test_token);
  if (options.test_controls) {
    add_control_routes(routes, state_);
    add_realtime_control_routes(routes, state_);
    add_realtime_service_control_routes(routes, state_);
    add_test_routes(routes);
    add_asset_control_routes(routes, state_);
  }
  add_auth_routes(routes, state_);
  add_oidc_routes(routes, state_);
  add_email_routes(routes, state_, options.test_controls);
  add_studio_routes(routes, state_);
  add_study_routes(routes, state_);
  add_session_routes(routes, state_);
  add_classroom_routes(routes, state_, options.test_controls);
  add_pdf_view_routes(routes, state_, options.test_controls);
  add_recording_routes(routes, state_);
  add_file_store_routes(routes, state_);
  add_asset_routes(routes, state_);
  add_asset_upload_routes(routes, state_);
  add_asset_store_routes(routes, state_);
  add_realtime_routes(routes, state_);
  add_realtime_service_routes(routes, state_);
  add_diagnostics_routes(routes, state_);
  add_class_routes(routes, state_, options.test_controls);
  add_update_routes(routes, options.test_controls);
  // Last: every other path is recorded too (and may carry a fault), then answered 404.
  routes.fallback([](const httplib::Request&, httplib::Response& res) {
    send_message(res, 404, "接口不存在");
  });
}

Server::~Server() = default;

int Server::bind(int port) {
  const int bound = port == 0 ? http_->bind_to_any_port("127.0.0.1")
                              : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound > 0) {
    static_cast<HttpServer&>(*http_).widen_backlog();
    static_cast<HttpServer&>(*http_).port = bound;
    bound_origin = "http://127.0.0.1:" + std::to_string(bound);
  }
  return bound;
}

std::string service_origin() {
  return bound_origin;
}

bool Server::run() {
  const bool served = http_->listen_after_bind();
  finished_ = true;
  return served;
}

void Server::stop() {
  while (!finished_) {
    http_->stop();  // does nothing until the listener runs
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace local_service
