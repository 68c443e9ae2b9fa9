#pragma once
// One TCP connection, read and written on one of the connections' threads (its loop's, for all
// its life): Boost.Beast parses each request, after the head has passed the service's own framing
// checks and the route table, and reads its body (a streamed route's piece by piece, as its
// handler asks); the handler runs here when it never blocks, else on a worker whose answer is
// written back here. Slow or idle peers cost a socket and a small buffer, never a worker; a
// request that is refused unread gets its answer and then the connection closes, after draining
// what the peer still sends for a little while.
#include <utility>  // Asio's coroutine header needs it first

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <httplib.h>

#include "route_table.hpp"

namespace local_service {

class BodyPipe;
class BodySink;
class OpenConnections;

// A request body kept as text, without reserving what the head announced before it arrives.
struct AppendBody {
  using value_type = std::string;
  class reader {
   public:
    template <bool is_request, class Fields>
    reader(boost::beast::http::header<is_request, Fields>&, value_type& body) : body_(body) {}
    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }
    template <class Buffers>
    std::size_t put(const Buffers& buffers, boost::beast::error_code& ec);
    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

// A request between its connection and the worker that handles it.
struct Exchange {
  httplib::Request req;
  httplib::Response res;
  RouteCheck route;
  std::uint64_t connection = 0;
  int fd = -1;
  std::shared_ptr<BodyPipe> body;  // a streamed route's
  // A sunk route's, from its handler's look at the head until the body has been taken.
  std::shared_ptr<BodySink> sink;
  bool sink_fed = false;  // the body has been read into the sink
  // Set by the handler's side before it is done.
  bool dropped = false;      // cut without an answer
  bool body_unread = false;  // answered without reading the body
  bool chunked = false;      // the answer goes out in chunks
  // Begun on the connection's thread and to be finished on a worker.
  std::function<void(const httplib::Request&, httplib::Response&)> deferred;
};

struct ConnectionContext {
  const RouteTable& table;
  int port = 0;
  OpenConnections& open;
  // Handles the exchange off the connections' thread, then calls `done` (from any thread).
  std::function<void(std::shared_ptr<Exchange>, std::function<void()> done)> serve;
  // Handles the exchange on the connection's thread when its route never blocks: true when it
  // has been answered so; otherwise it goes on to `serve`.
  std::function<bool(Exchange&)> serve_here;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket socket, std::uint64_t id, ConnectionContext& context);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // On the connection's own thread, as every step after it.
  void start();
  boost::asio::any_io_executor executor() { return socket_.get_executor(); }
  // On the connection's own thread.
  void close();
  // From any thread.
  void close_soon();

 private:
  using Clock = std::chrono::steady_clock;
  using Parser = boost::beast::http::request_parser<AppendBody>;
  enum class After { next_request, linger };

  void idle();
  void begin_request();
  void read_head();
  void check_head();
  void on_head(std::size_t size);
  void read_body();
  void dispatch();
  void start_stream();
  void read_stream();
  void start_sink();
  void read_sink();
  void answer();
  void refuse(int status, const std::string& message, const std::string& allow = {});
  void write(After after);
  void write_some();
  void written();
  void linger();
  void drain();
  // The time-out for the current wait: at `at`, the pending read or write is cancelled.
  void arm(Clock::time_point at);
  void disarm();
  void set_timer(Clock::time_point at);
  Clock::time_point stall_limit() const;

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  const std::uint64_t id_;
  ConnectionContext& context_;
  std::string peer_;
  boost::beast::flat_buffer in_;
  std::optional<Parser> parser_;
  std::shared_ptr<Exchange> exchange_;
  Clock::time_point request_deadline_{};
  std::uint64_t timer_generation_ = 0;
  Clock::time_point deadline_ = Clock::time_point::max();  // of the current wait; max: none
  Clock::time_point timer_at_{};                           // when the timer fires
  bool timer_set_ = false;                                 // a wait on the timer is under way
  bool in_request_ = false;
  bool timed_out_ = false;
  bool closed_ = false;
  bool keep_alive_ = true;
  bool expects_continue_ = false;
  bool reading_stream_ = false;
  bool lingering_ = false;
  std::string out_;
  std::size_t out_sent_ = 0;
  After after_ = After::next_request;
};

template <class Buffers>
std::size_t AppendBody::reader::put(const Buffers& buffers, boost::beast::error_code& ec) {
  std::size_t n = 0;
  for (auto it = boost::asio::buffer_sequence_begin(buffers);
       it != boost::asio::buffer_sequence_end(buffers); ++it) {
    const boost::asio::const_buffer piece = *it;
    body_.append(static_cast<const char*>(piece.data()), piece.size());
    n += piece.size();
  }
  ec = {};
  return n;
}

}  // namespace local_service
