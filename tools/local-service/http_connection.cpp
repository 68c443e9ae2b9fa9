#include "http_connection.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <string_view>

#include "body_pipe.hpp"
#include "body_sink.hpp"
#include "limits.hpp"
#include "open_connections.hpp"
#include "request_head.hpp"
#include "wire_answer.hpp"

namespace local_service {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::beast::error_code;

// What one read asks the socket for; with the head limit it bounds the buffer of a head.
constexpr std::size_t kReceiveChunk = 16 * 1024;

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A peer that ends the connection mid-request, as opposed to one that sent a broken request.
bool peer_ended(const error_code& ec) {
  return ec == http::error::end_of_stream || ec == http::error::partial_message ||
         ec.category() != http::make_error_code(http::error::bad_target).category();
}

}  // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, std::uint64_t id,
                               ConnectionContext& context)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), id_(id), context_(context) {}

HttpConnection::~HttpConnection() {
  context_.open.remove(this);
}

void HttpConnection::start() {
  error_code ec;
  const auto remote = socket_.remote_endpoint(ec);
  if (!ec) peer_ = remote.address().to_string();
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  socket_.non_blocking(true, ec);  // the first try of a write never waits
  context_.open.add(shared_from_this(), peer_);
  idle();
}

void HttpConnection::close() {
  if (closed_) return;
  closed_ = true;
  disarm();
  ++timer_generation_;
  timer_.cancel();
  error_code ec;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  context_.open.remove(this);
  if (exchange_ && exchange_->body) exchange_->body->fail(BodyPipe::Failure::closed);
}

void HttpConnection::close_soon() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->close(); });
}

// The timer is moved only when a wait must end sooner than it would fire: most steps push the
// time-out later, and a timer that fires early is set again for what is due then. So a request
// costs no timer change and no cancelled wait per step.
void HttpConnection::arm(Clock::time_point at) {
  deadline_ = at;
  if (!timer_set_ || timer_at_ > at) set_timer(at);
}

void HttpConnection::disarm() {
  deadline_ = Clock::time_point::max();
}

void HttpConnection::set_timer(Clock::time_point at) {
  const std::uint64_t generation = ++timer_generation_;
  timer_at_ = at;
  timer_set_ = true;
  timer_.expires_at(at);  // a wait under way ends, superseded
  timer_.async_wait([self = shared_from_this(), generation](const error_code& ec) {
    if (generation != self->timer_generation_) return;
    self->timer_set_ = false;
    if (ec || self->closed_ || self->deadline_ == Clock::time_point::max()) return;
    if (Clock::now() < self->deadline_) return self->set_timer(self->deadline_);
    self->timed_out_ = true;
    error_code ignored;
    self->socket_.cancel(ignored);
  });
}

HttpConnection::Clock::time_point HttpConnection::stall_limit() const {
  return std::min(request_deadline_, Clock::now() + limits::kStallTime);
}

// Between requests: the next one may already be buffered (a pipelining peer).
void HttpConnection::idle() {
  if (closed_) return;
  in_request_ = false;
  timed_out_ = false;
  exchange_.reset();
  parser_.reset();
  if (in_.size() > 0) {
    begin_request();
    return check_head();
  }
  // A buffer grown by a large request is not kept while the connection waits.
  if (in_.capacity() > kReceiveChunk) in_ = boost::beast::flat_buffer();
  context_.open.wait(this, false);
  arm(Clock::now() + limits::kIdleTime);
  read_head();
}

void HttpConnection::begin_request() {
  in_request_ = true;
  request_deadline_ = Clock::now() + limits::kRequestTime;
  context_.open.wait(this, true);
}

void HttpConnection::read_head() {
  socket_.async_read_some(in_.prepare(kReceiveChunk),
                          [self = shared_from_this()](const error_code& ec, std::size_t n) {
                            if (self->closed_) return;
                            if (ec) {
                              if (self->timed_out_ && self->in_request_)
                                return self->refuse(408, "请求超时");
                              return self->close();
                            }
                            self->in_.commit(n);
                            if (!self->in_request_) self->begin_request();
                            self->check_head();
                          });
}

void HttpConnection::check_head() {
  const std::string_view text(static_cast<const char*>(in_.data().data()), in_.size());
  const auto line_end = text.find("\r\n");
  if ((line_end == std::string_view::npos ? text.size() : line_end) > limits::kRequestLine)
    return refuse(414, "请求地址过长");
  const auto end = text.find("\r\n\r\n");
  if (end != std::string_view::npos) {
    if (end + 4 > limits::kHead) return refuse(431, "请求头过大");
    return on_head(end + 4);
  }
  if (text.size() >= limits::kHead) return refuse(431, "请求头过大");
  if (Clock::now() >= request_deadline_) return refuse(408, "请求超时");
  arm(stall_limit());
  read_head();
}

void HttpConnection::on_head(std::size_t size) {
  const std::string_view text(static_cast<const char*>(in_.data().data()), size);
  Refusal refusal;
  const auto head = parse_head(text, refusal);
  if (!head) return refuse(refusal.status, refusal.message, refusal.allow);
  // A page on another host that resolves its name to 127.0.0.1 reaches us with its own name.
  if (!names_service(head->host, context_.port)) return refuse(421, "请求的主机不是本服务");
  const RouteCheck route = context_.table.check(head->method, head->path);
  if (!route.allowed) {
    if (route.allow.empty()) return refuse(404, "接口不存在");
    return refuse(405, "不支持此请求方法", route.allow);
  }
  if (route.request_time.count() > 0)
    request_deadline_ += route.request_time - limits::kRequestTime;
  if (head->content_length && *head->content_length > route.body_limit)
    return refuse(413, "请求内容过大");

  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(limits::kHead));
  parser_->body_limit(route.body_limit);  // a chunked body's, decoded
  error_code parse_error;
  parser_->put(asio::buffer(text.data(), text.size()), parse_error);
  if (parse_error || !parser_->is_header_done()) return refuse(400, "请求格式无效");
  in_.consume(size);

  exchange_ = std::make_shared<Exchange>();
  httplib::Request& req = exchange_->req;
  const auto& message = parser_->get();
  req.method = head->method;
  req.target = std::string(message.target());
  req.path = head->path;
  req.version = message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
  req.remote_addr = peer_;
  for (const auto& field : message)
    req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  if (const auto query = req.target.find('?'); query != std::string::npos)
    httplib::detail::parse_query_text(req.target.substr(query + 1), req.params);
  exchange_->route = route;
  keep_alive_ = message.keep_alive();
  expects_continue_ = same_text(req.get_header_value("Expect"), "100-continue");
  // A streamed route's handler checks the head before it asks for a byte of the body.
  if (parser_->is_done() || route.streamed || route.sunk) return dispatch();
  if (expects_continue_) {
    out_ = "HTTP/1.1 100 Continue\r\n\r\n";
    expects_continue_ = false;
    asio::async_write(socket_, asio::buffer(out_),
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                        if (self->closed_) return;
                        if (ec) return self->close();
                        self->read_body();
                      });
    return;
  }
  read_body();
}

void HttpConnection::read_body() {
  arm(stall_limit());
  http::async_read_some(socket_, in_, *parser_,
                        [self = shared_from_this()](const error_code& ec, std::size_t) {
                          if (self->closed_) return;
                          if (ec == http::error::body_limit)
                            return self->refuse(413, "请求内容过大");
                          if (ec && self->timed_out_) return self->refuse(408, "请求超时");
                          if (ec && peer_ended(ec)) return self->close();
                          if (ec) return self->refuse(400, "请求格式无效");
                          if (self->parser_->is_done()) return self->dispatch();
                          self->read_body();
                        });
}

void HttpConnection::dispatch() {
  disarm();
  context_.open.serve(this);
  exchange_->connection = id_;
  exchange_->fd = socket_.native_handle();
  if (exchange_->route.streamed) {
    std::weak_ptr<HttpConnection> weak = weak_from_this();
    const auto on_thread = [weak](void (HttpConnection::*step)()) {
      return [weak, step] {
        if (auto self = weak.lock())
          asio::post(self->socket_.get_executor(), [self, step] { ((*self).*step)(); });
      };
    };
    exchange_->body = std::make_shared<BodyPipe>(on_thread(&HttpConnection::start_stream),
                                                 on_thread(&HttpConnection::read_stream));
  } else {
    httplib::Request& req = exchange_->req;
    req.body = std::move(parser_->get().body());
    // A form's fields are read as the parameters, as the query's are.
    if (req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
      httplib::detail::parse_query_text(req.body, req.params);
  }
  if (context_.serve_here(*exchange_)) return answer();
  auto self = shared_from_this();
  context_.serve(exchange_,
                 [self] { asio::post(self->socket_.get_executor(), [self] { self->answer(); }); });
}

void HttpConnection::start_stream() {
  if (closed_ || !exchange_ || !exchange_->body) return;
  if (parser_->is_done()) return exchange_->body->finish();
  if (expects_continue_) {
    expects_continue_ = false;
    out_ = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::async_write(socket_, asio::buffer(out_),
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                        if (self->closed_) return;
                        if (ec) return self->exchange_->body->fail(BodyPipe::Failure::closed);
                        self->read_stream();
                      });
    return;
  }
  read_stream();
}

void HttpConnection::read_stream() {
  if (closed_ || reading_stream_ || !exchange_ || !exchange_->body) return;
  BodyPipe& body = *exchange_->body;
  if (body.failure() != BodyPipe::Failure::none || parser_->is_done()) return;
  if (!body.has_room()) {
    arm(request_deadline_);  // the handler is taking its time; the peer is not stalled
    return;
  }
  reading_stream_ = true;
  arm(stall_limit());
  http::async_read_some(socket_, in_, *parser_,
                        [self = shared_from_this()](const error_code& ec, std::size_t) {
                          self->reading_stream_ = false;
                          if (self->closed_) return;
                          // Answered meanwhile, without the rest of the body.
                          if (self->lingering_) return self->drain();
                          if (!self->exchange_) return;
                          BodyPipe& pipe = *self->exchange_->body;
                          std::string& piece = self->parser_->get().body();
                          pipe.push(std::exchange(piece, std::string()));
                          if (ec == http::error::body_limit)
                            return pipe.fail(BodyPipe::Failure::too_large);
                          if (ec && self->timed_out_)
                            return pipe.fail(BodyPipe::Failure::timed_out);
                          if (ec) return pipe.fail(BodyPipe::Failure::closed);
                          if (self->parser_->is_done()) {
                            self->disarm();
                            return pipe.finish();
                          }
                          self->read_stream();
                        });
}

// The sink's handler has looked at the head: the body goes into the sink here, as it arrives,
// and the handler answers once it is all in.
void HttpConnection::start_sink() {
  exchange_->sink_fed = true;
  if (parser_->is_done()) return dispatch();
  context_.open.wait(this, true);
  if (expects_continue_) {
    expects_continue_ = false;
    out_ = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::async_write(socket_, asio::buffer(out_),
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                        if (self->closed_) return;
                        if (ec) return self->close();
                        self->read_sink();
                      });
    return;
  }
  read_sink();
}

void HttpConnection::read_sink() {
  arm(stall_limit());
  http::async_read_some(socket_, in_, *parser_,
                        [self = shared_from_this()](const error_code& ec, std::size_t) {
                          if (self->closed_ || !self->exchange_) return;
                          std::string& piece = self->parser_->get().body();
                          if (!piece.empty()) {
                            const std::string taken = std::exchange(piece, std::string());
                            if (!self->exchange_->sink->take(taken.data(), taken.size()))
                              return self->close();
                          }
                          if (ec == http::error::body_limit)
                            return self->refuse(413, "请求内容过大");
                          if (ec && self->timed_out_) return self->refuse(408, "请求超时");
                          if (ec) return self->close();
                          if (self->parser_->is_done()) return self->dispatch();
                          self->read_sink();
                        });
}

void HttpConnection::answer() {
  if (closed_ || !exchange_) return;
  Exchange& exchange = *exchange_;
  if (exchange.dropped) return close();
  if (exchange.sink && !exchange.sink_fed) return start_sink();
  if (exchange.body) {
    const auto failure = exchange.body->failure();
    if (failure == BodyPipe::Failure::too_large) return refuse(413, "请求内容过大");
    if (failure == BodyPipe::Failure::timed_out) return refuse(408, "请求超时");
    if (failure == BodyPipe::Failure::closed && !parser_->is_done()) return close();
  }
  // What is left of a body must not be read as the next request.
  const bool unread = exchange.body_unread || !parser_->is_done();
  const bool keep =
      keep_alive_ && !unread && !same_text(exchange.res.get_header_value("Connection"), "close");
  out_ = wire_answer(exchange.res, {exchange.req.method == "HEAD", keep, exchange.chunked});
  write(keep ? After::next_request : After::linger);
}

void HttpConnection::refuse(int status, const std::string& message, const std::string& allow) {
  context_.open.serve(this);
  out_ = wire_refusal(status, message, allow);
  write(After::linger);
}

void HttpConnection::write(After after) {
  after_ = after;
  out_sent_ = 0;
  exchange_.reset();
  write_some();
}

// Piece by piece, so that a write making no progress for the stall time fails. Most answers fit
// the socket's buffer: the first piece is tried at once, with no wait to set up and no completion
// to run.
void HttpConnection::write_some() {
  if (out_sent_ == 0) {
    error_code ec;
    const std::size_t n = socket_.write_some(asio::buffer(out_), ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return close();
    if (!ec) out_sent_ = n;
    if (out_sent_ == out_.size()) {
      // A request already buffered behind it goes on from the loop: a peer's pipelined burst
      // must not grow the stack.
      if (after_ == After::next_request && in_.size() > 0) {
        disarm();
        std::string().swap(out_);
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
          if (!self->closed_) self->idle();
        });
        return;
      }
      return written();
    }
  }
  arm(Clock::now() + limits::kStallTime);
  socket_.async_write_some(asio::buffer(out_.data() + out_sent_, out_.size() - out_sent_),
                           [self = shared_from_this()](const error_code& ec, std::size_t n) {
                             if (self->closed_) return;
                             if (ec) return self->close();
                             self->out_sent_ += n;
                             if (self->out_sent_ < self->out_.size()) return self->write_some();
                             self->written();
                           });
}

void HttpConnection::written() {
  disarm();
  std::string().swap(out_);
  if (after_ == After::linger) return linger();
  idle();
}

// The answer is out; what the peer still sends is read and dropped until it ends or the linger
// time is up, so that the answer reaches it rather than being lost to a reset.
void HttpConnection::linger() {
  error_code ec;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  lingering_ = true;
  arm(Clock::now() + limits::kLingerTime);
  if (reading_stream_) return;  // that read goes on to drain
  drain();
}

void HttpConnection::drain() {
  parser_.reset();
  in_.clear();
  socket_.async_read_some(in_.prepare(4096),
                          [self = shared_from_this()](const error_code& ec, std::size_t) {
                            if (self->closed_) return;
                            if (ec) return self->close();
                            self->drain();
                          });
}

}  // namespace local_service
