#include "server.hpp"

#include <utility>  // Asio's coroutine header needs it first

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "body_pipe.hpp"
#include "http_connection.hpp"
#include "limits.hpp"
#include "open_connections.hpp"
#include "redaction.hpp"
#include "routes.hpp"
#include "worker_pool.hpp"

namespace local_service {
namespace {

namespace asio = boost::asio;

thread_local std::uint64_t tls_connection = 0;
thread_local int tls_socket = -1;
// Set by a handler that answered without reading the whole body: what is left of it must not
// be read as the next request, so the connection ends with the answer.
thread_local bool tls_body_unread = false;
// Set by drop_connection: the connection is cut, there is nothing to answer or drain.
thread_local bool tls_dropped = false;
// Set by a fault switch: the answer goes out in small chunks, as a streaming server sends it.
thread_local bool tls_chunked = false;
// Set while a handler that never blocks runs on its connection's thread.
thread_local bool tls_in_place = false;
// Set there by a fault switch that delays the answer: the rest of the handling, for a worker.
thread_local std::function<void(const httplib::Request&, httplib::Response&)> tls_deferred;
// "http://127.0.0.1:PORT", set once when the server binds, before any handler runs.
std::string bound_origin;

std::string path_of(const httplib::Request& req) {
  const auto query = req.target.find('?');
  return query == std::string::npos ? req.target : req.target.substr(0, query);
}

// Compares in time independent of where the texts differ.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// The connections' threads, each with a loop of its own (a connection lives on one loop, so
// its steps need no strand and its own answers no lock), the acceptor on the first, and the
// workers that run the handlers that may block. Members are destroyed workers first (they post
// to the connections), connections' bookkeeping last.
struct Server::Network {
  Network(State& state, const RouteTable& table, const std::vector<RouteHandler>& handlers)
      : state(state), handlers(handlers), context{table, 0, open, {}, {}} {
    for (unsigned i = 0; i < threads(); ++i) {
      // One thread runs each loop: its own posts go on a queue of the thread's without a lock.
      loops.push_back(std::make_unique<asio::io_context>(1));
      keep_running.emplace_back(asio::make_work_guard(*loops.back()));
    }
    acceptor.emplace(*loops.front());
    accept_pause.emplace(*loops.front());
    context.serve_here = [this](Exchange& exchange) { return handle_here(exchange); };
    context.serve = [this](std::shared_ptr<Exchange> exchange, std::function<void()> done) {
      pool.enqueue([this, exchange = std::move(exchange), done = std::move(done)] {
        handle(*exchange);
        done();
      });
    };
  }
  ~Network() { pool.shutdown(); }

  void accept();
  void handle(Exchange& exchange);
  bool handle_here(Exchange& exchange);

  State& state;
  const std::vector<RouteHandler>& handlers;
  OpenConnections open{limits::kWaitingConnections, limits::kWaitingPerPeer};
  // Before the loops: connections that their end destroys still reach it.
  ConnectionContext context;
  // A few threads share the connections: on loopback the sends and receives are most of a
  // request's cost.
  static unsigned threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  std::size_t next_loop = 0;
  std::optional<asio::ip::tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> accept_pause;
  WorkerPool pool{limits::kWorkers};
};

void Server::Network::accept() {
  asio::io_context& loop = *loops[next_loop];
  next_loop = (next_loop + 1) % loops.size();
  acceptor->async_accept(
      loop, [this](const boost::system::error_code& ec, asio::ip::tcp::socket socket) {
        if (!acceptor->is_open()) return;
        if (ec) {
          // Out of descriptors, mostly: try again in a moment rather than spin.
          accept_pause->expires_after(std::chrono::milliseconds(10));
          accept_pause->async_wait([this](const boost::system::error_code& wait) {
            if (!wait) accept();
          });
          return;
        }
        std::uint64_t id = 0;
        {
          std::lock_guard lock(state.mutex);
          id = ++state.connections;
        }
        // Started on its own loop's thread, which does all its work from then on.
        auto connection = std::make_shared<HttpConnection>(std::move(socket), id, context);
        asio::post(connection->executor(), [connection] { connection->start(); });
        accept();
      });
}

// On the connection's thread, for a route whose handler never blocks: true when answered here.
// A fault switch that delays the answer hands the rest of it to a worker after all.
bool Server::Network::handle_here(Exchange& exchange) {
  const RouteHandler& route = handlers[exchange.route.route];
  if (!route.in_place || exchange.route.streamed || exchange.route.sunk) return false;
  tls_in_place = true;
  handle(exchange);
  tls_in_place = false;
  return !exchange.deferred;
}

// On a worker, or in place on the connection's thread: the route's handler, with the
// connection's number and socket at hand.
void Server::Network::handle(Exchange& exchange) {
  tls_connection = exchange.connection;
  tls_socket = exchange.fd;
  tls_body_unread = tls_dropped = tls_chunked = false;
  httplib::Request& req = exchange.req;
  // A plain-text route has no groups for its handler to read; the expression is not run again.
  if (!exchange.route.literal) std::regex_match(req.path, req.matches, *exchange.route.pattern);
  const RouteHandler& route = handlers[exchange.route.route];
  try {
    if (exchange.deferred) {
      // Begun on the connection's thread; what is left of it may wait.
      const auto rest = std::move(exchange.deferred);
      exchange.deferred = nullptr;
      rest(req, exchange.res);
    } else if (route.sunk) {
      // First on the head, then again once the sink has taken the whole body.
      if (exchange.sink) {
        exchange.sink->finish(exchange.res);
        exchange.sink.reset();
      } else {
        exchange.sink = route.sunk(req, exchange.res);
      }
    } else if (route.streamed) {
      const httplib::ContentReader reader(
          [&exchange](httplib::ContentReceiver receive) { return exchange.body->read(receive); },
          [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return false; });
      route.streamed(req, exchange.res, reader);
    } else {
      route.plain(req, exchange.res);
    }
  } catch (const std::exception& e) {
    // What failed stays in the service's log, not in the answer.
    std::fprintf(stderr, "local-classroom-service: %s %s: %s\n", req.method.c_str(),
                 req.path.c_str(), e.what());
    exchange.res = httplib::Response();
    exchange.sink.reset();
    send_message(exchange.res, 500, "服务内部错误");
  }
  if (tls_deferred) {
    exchange.deferred = std::move(tls_deferred);
    tls_deferred = nullptr;
  }
  exchange.dropped = tls_dropped;
  exchange.body_unread = tls_body_unread;
  exchange.chunked = tls_chunked;
  tls_socket = -1;
  tls_connection = 0;
}

Handler Routes::wrap(Handler handler) {
  // What follows the fault switch's delay: the switch's answer, the drop, or the handler.
  auto respond = [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                const std::optional<FaultAction>& fault) {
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
    if (fault && fault->chunked) tls_chunked = true;
  };
  // Routes is a registration helper that does not outlive the constructor; capture the state.
  return [&state = state_, respond = std::move(respond)](const httplib::Request& req,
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
    if (fault && fault->delay_ms > 0) {
      const auto delay = std::chrono::milliseconds(fault->delay_ms);
      if (tls_in_place) {
        // No wait on the connection's thread: the wait and the rest go to a worker.
        tls_deferred = [respond, delay, fault](const httplib::Request& later,
                                               httplib::Response& answer) {
          std::this_thread::sleep_for(delay);
          respond(later, answer, fault);
        };
        return;
      }
      std::this_thread::sleep_for(delay);
    }
    respond(req, res, fault);
  };
}

void Routes::add(const std::string& method, const std::string& pattern, Handler handler,
                 std::size_t body_limit, bool fallback) {
  const std::size_t route = table_.add(method, pattern, body_limit, fallback);
  handlers_.resize(route + 1);
  handlers_[route].plain = wrap(std::move(handler));
  plain_[method + " " + pattern] = route;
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

void Routes::in_place(const std::string& method, const std::string& pattern) {
  const auto found = plain_.find(method + " " + pattern);
  if (found == plain_.end())
    throw std::logic_error("no plain route " + method + " " + pattern + " to run in place");
  handlers_[found->second].in_place = true;
}

void Routes::control(const std::string& method, const std::string& pattern, Handler handler) {
  const std::size_t body_limit = method == "POST" ? limits::kControlBody : 0;
  const std::size_t route = table_.add(method, pattern, body_limit);
  Handler checked = [token = test_token_, handler = std::move(handler)](const httplib::Request& req,
                                                                        httplib::Response& res) {
    if (!same_secret(req.get_header_value("X-Test-Token"), token))
      return send_message(res, 403, "需要测试令牌");
    handler(req, res);
  };
  handlers_.resize(route + 1);
  handlers_[route].plain = std::move(checked);
}

std::uint64_t current_connection() {
  return tls_connection;
}

void drop_connection() {
  tls_dropped = true;
  if (tls_socket >= 0) ::shutdown(tls_socket, SHUT_RDWR);
}

void Routes::put_streamed(const std::string& pattern, StreamHandler handler, std::size_t body_limit,
                          std::chrono::seconds request_time) {
  const std::size_t route = table_.add("PUT", pattern, body_limit, false, request_time, true);
  handlers_.resize(route + 1);
  handlers_[route].streamed = [&state = state_, handler = std::move(handler)](
                                  const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
    {
      std::lock_guard lock(state.mutex);
      state.record({0,
                    current_connection(),
                    req.method,
                    req.path,
                    req.target,
                    req.get_header_value("Idempotency-Key"),
                    redacted_authorization(req.get_header_value("Authorization")),
                    req.get_header_value("Content-Type"),
                    {}});
    }
    // The body is there unless the head said none; the handler may answer before reading it.
    const bool has_body =
        req.has_header("Transfer-Encoding") || req.get_header_value("Content-Length") != "0";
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
    if (!read_whole) tls_body_unread = true;
  };
}

void Routes::put_sunk(const std::string& pattern, SinkHandler handler, std::size_t body_limit,
                      std::chrono::seconds request_time) {
  const std::size_t route =
      table_.add("PUT", pattern, body_limit, false, request_time, false, true);
  handlers_.resize(route + 1);
  handlers_[route].sunk = [&state = state_, handler = std::move(handler)](
                              const httplib::Request& req,
                              httplib::Response& res) -> std::shared_ptr<BodySink> {
    {
      // Recorded by its path: the query carries the upload's credential.
      std::lock_guard lock(state.mutex);
      state.record({0,
                    current_connection(),
                    req.method,
                    req.path,
                    req.path,
                    req.get_header_value("Idempotency-Key"),
                    redacted_authorization(req.get_header_value("Authorization")),
                    req.get_header_value("Content-Type"),
                    {}});
    }
    auto sink = handler(req, res);
    const bool has_body =
        req.has_header("Transfer-Encoding") || req.get_header_value("Content-Length") != "0";
    if (!sink && has_body) tls_body_unread = true;
    return sink;
  };
}

Server::Server(State& state, ServerOptions options) : state_(state) {
  Routes routes(table_, handlers_, state_, options.test_token);
  if (options.test_controls) {
    add_control_routes(routes, state_);
    add_realtime_control_routes(routes, state_);
    add_realtime_service_control_routes(routes, state_);
    add_test_routes(routes);
    add_asset_control_routes(routes, state_);
    add_media_control_routes(routes, state_);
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
  add_held_board_routes(routes, state_);
  add_file_store_routes(routes, state_);
  add_asset_routes(routes, state_);
  add_asset_upload_routes(routes, state_);
  add_asset_store_routes(routes, state_);
  add_realtime_routes(routes, state_);
  add_realtime_service_routes(routes, state_);
  add_diagnostics_routes(routes, state_);
  add_class_routes(routes, state_, options.test_controls);
  add_update_routes(routes, options.test_controls);
  add_site_routes(routes);
  // Last: every other path is recorded too (and may carry a fault), then answered 404.
  routes.fallback([](const httplib::Request&, httplib::Response& res) {
    send_message(res, 404, "接口不存在");
  });
  // Handlers that never block; every other route's runs on a worker.
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) routes.in_place(method, ".*");
  routes.in_place("GET", "/v1/auth/config");
  routes.in_place("GET", "/oidc/.well-known/openid-configuration");
}

Server::~Server() = default;

int Server::bind(int port) {
  boost::system::error_code ec;
  network_ = std::make_unique<Network>(state_, table_, handlers_);
  auto& acceptor = *network_->acceptor;
  const asio::ip::tcp::endpoint at(asio::ip::address_v4::loopback(),
                                   static_cast<unsigned short>(port));
  acceptor.open(at.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(at, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    network_.reset();
    return -1;
  }
  const int bound = acceptor.local_endpoint().port();
  network_->context.port = bound;
  bound_origin = "http://127.0.0.1:" + std::to_string(bound);
  return bound;
}

std::string service_origin() {
  return bound_origin;
}

bool Server::run() {
  if (!network_) {
    finished_ = true;
    return false;
  }
  Network& network = *network_;
  network.accept();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < network.loops.size(); ++i)
    threads.emplace_back([&network, i] { network.loops[i]->run(); });
  network.loops.front()->run();
  for (auto& thread : threads) thread.join();
  finished_ = true;
  return true;
}

void Server::stop() {
  if (network_) {
    Network& network = *network_;
    // Closing the acceptor and every connection leaves the loops nothing to wait for, so
    // run() returns once what is under way has ended; what does not end in time is cut.
    asio::post(*network.loops.front(), [&network] {
      boost::system::error_code ec;
      network.acceptor->close(ec);
      network.accept_pause->cancel();
      network.open.close_all();
      for (auto& guard : network.keep_running) guard.reset();
    });
    for (int i = 0; i < 300 && !finished_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto& loop : network.loops) loop->stop();
  }
  while (!finished_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace local_service
