#pragma once
// The HTTP client of one ControlClient and its copies (libcurl): one connection cache shared by
// all its requests, the system's root certificates, proxies from the environment, gzip, a
// 12-second limit for the whole exchange, no redirects followed, 4xx and 5xx handed back as
// answers. Safe for use from several threads at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/wire/byte_stream.hpp"

namespace control {

// Hands the next piece of a body: copies at most `room` bytes to `into` and gives their count,
// 0 at the end. Called on the sending thread, as often as the transfer needs.
using BodyReader = std::function<std::size_t(char* into, std::size_t room)>;

// A body read piece by piece: exactly `length` bytes, sent with that Content-Length; a reader
// that ends early breaks the transfer.
struct PulledBody {
  BodyReader read;
  std::uint64_t length = 0;
};

struct HttpRequest {
  std::string method;  // "GET", "POST" or "PUT"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::optional<PulledBody> pulled;  // in place of `body`, for "PUT"
};

struct HttpAnswer {
  int status = 0;
  std::string body;          // at most the body limit plus one byte
  bool body_failed = false;  // the body broke off or passed the limit
  // The length the answer declared for its body; none when it declared none (chunked).
  std::optional<std::uint64_t> declared_length = std::nullopt;
  bool consumed = false;  // the body went to the request's consumer, not into `body`
  // The answer's Date header: the service's clock.
  std::optional<std::string> date = std::nullopt;
};

// Reads a body while it arrives. Once the answer's head is in, the agent asks whether the
// consumer takes this body; if so, `consume` reads it from `body` on the sending thread, each
// read waiting for the transfer to bring more. When consume returns before the body ended, the
// transfer stops there and its connection is closed. The stream fails when the transfer does
// or when the body passes the request's limit.
class BodyConsumer {
 public:
  virtual ~BodyConsumer() = default;
  virtual bool takes(int status, std::optional<std::uint64_t> declared_length) = 0;
  virtual void consume(model::wire::ByteStream& body) = 0;
};

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as Unix seconds; nothing when it does not read.
std::optional<std::int64_t> http_date_seconds(std::string_view text);

class HttpAgent {
 public:
  struct Settings {
    long timeout_ms = 12'000;
    bool reuse_connections = true;  // off only to measure what reuse is worth
    // Told every exchange's status (0 when no answer arrived), on the sending thread: the
    // self-checks tell a refusal from a failure by it.
    std::function<void(int status)> on_answer = nullptr;
  };

  explicit HttpAgent(Settings settings);
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // Nothing when no answer arrived (connection, TLS, time-out or other transport failure).
  // A body longer than `body_limit` stops the transfer and marks the answer `body_failed`. A
  // body that `consumer` takes is read by it as it arrives (see BodyConsumer).
  std::optional<HttpAnswer> send(const HttpRequest& request, std::size_t body_limit,
                                 BodyConsumer* consumer = nullptr);

 private:
  std::optional<HttpAnswer> perform(const HttpRequest& request, std::size_t body_limit,
                                    BodyConsumer* consumer = nullptr);

 public:
 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace control
