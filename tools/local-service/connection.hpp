#pragma once
// One TCP connection as httplib reads and writes it. Unlike httplib's own stream, it sends a
// whole answer (status line, headers and body) in one write instead of one per part, reads
// without polling first when the request is already there, and looks up the two addresses
// once per connection: on loopback these system calls and the extra segment were most of the
// cost of a request. It also holds each request to the limits: the head is read whole into the
// buffer before httplib sees it, and reads fail once the request's time or body budget is spent.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace local_service {

// `incomplete`: the head is not all there yet and reading more would wait.
enum class HeadRead { complete, too_large, timed_out, closed, incomplete };

class Connection : public httplib::Stream {
 public:
  explicit Connection(int fd);

  bool is_readable() const override;
  bool is_writable() const override { return !failed_; }
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

  // Sends what the answer has written so far; the next write starts a new answer.
  bool flush();

  // Whether a byte of a request is there to read now (or the connection has ended).
  bool has_bytes_now() const { return buffered() > 0 || ready(0); }
  bool has_bytes_soon(int ms) const { return buffered() > 0 || ready(ms); }
  const std::string& peer() const { return remote_ip_; }
  // Frees the read buffer when it holds nothing, while the connection waits.
  void release_buffer() {
    if (buffered() > 0) return;
    std::string().swap(in_);
    in_begin_ = 0;
  }
  // The end of the current request's time.
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }
  // Starts a request's time budget and lifts the previous one's body budget.
  void begin_request();
  // Gives the current request `time` from its start in place of the usual request time.
  void allow_time(std::chrono::seconds time);
  // Buffers the request head through its empty line, reading only what is there already unless
  // `wait`. When complete, head() is the head text; it stays buffered for httplib to read.
  HeadRead read_head(bool wait);
  std::string_view head() const { return {in_.data() + in_begin_, head_size_}; }
  // After a too_large head: whether it was the request line that was too long.
  bool request_line_too_long() const;
  // Puts `text` in place of the buffered head (same request, reframed for httplib).
  void replace_head(const std::string& text);
  // After the head, at most `bytes` more may be read for this request; `exact`: the head
  // declared that many.
  void limit_body(std::size_t bytes, bool exact) {
    budget_ = head_size_ + bytes;
    exact_body_ = exact;
  }
  // The answer went out before the declared body was read.
  bool body_unread() const { return exact_body_ && consumed_ < budget_; }
  // A read failed because the request's body or time budget was spent: httplib's own answer
  // to that is dropped, and the caller sends the refusal.
  bool over_budget() const { return over_budget_; }
  bool timed_out() const { return timed_out_; }
  // Sends a refusal of the request outside httplib, with "Connection: close".
  void refuse(int status, const std::string& json_body, const std::string& allow = {});

  // Ends a connection whose request was refused unread: sends the answer and half-closes. What
  // the peer still sends is then drained for a little while (drain()), so that the answer
  // reaches it rather than being lost to a reset.
  void linger();
  bool lingering() const { return lingering_; }
  // Reads and drops what is there; false once the peer has ended (or broken) the connection.
  bool drain();

 private:
  static constexpr std::size_t kMaxJoined = 64 * 1024;

  std::size_t buffered() const { return in_.size() - in_begin_; }
  bool past_deadline() const;
  // The poll time-out now: the stall time, cut to what is left of the request's time.
  int wait_ms() const;
  // True when a read would not block; false on time-out or a broken connection.
  bool ready(int timeout_ms) const;
  // Appends what the socket has to the buffer; the count read, 0 at its end, -1 on failure,
  // -2 when nothing is there and `wait` is false.
  ssize_t receive(bool wait = true);
  bool send_held();
  bool send_all(const char* data, std::size_t size) const;

  int fd_;
  std::string remote_ip_, local_ip_;
  int remote_port_ = -1, local_port_ = -1;
  std::string in_;
  std::size_t in_begin_ = 0;
  std::size_t head_size_ = 0;
  std::size_t consumed_ = 0;  // of this request, head included
  std::size_t budget_ = 0;    // 0: none
  bool exact_body_ = false;
  bool over_budget_ = false;
  mutable bool timed_out_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  std::string out_;
  bool hold_next_ = true;
  mutable bool failed_ = false;
  bool lingering_ = false;
};

}  // namespace local_service
