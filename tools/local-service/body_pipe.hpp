#pragma once
// A streamed request body between the connection's thread, which reads it off the socket, and
// the handler's worker, which takes it piece by piece. At most a small window is held: the
// connection stops reading until the handler has taken what is there.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace local_service {

class BodyPipe {
 public:
  // Why the body ended early, as the connection saw it.
  enum class Failure { none, closed, too_large, timed_out };
  static constexpr std::size_t kWindow = 256 * 1024;

  // `start` is called (once, on the handler's thread) when the handler first asks for the body,
  // `room` whenever the handler has made room after the window was full; both only post work
  // to the connection's thread.
  BodyPipe(std::function<void()> start, std::function<void()> room)
      : start_(std::move(start)), room_(std::move(room)) {}

  // The handler's side: hands each piece to `take` until the body ends; true when the whole body
  // was read and taken.
  bool read(const std::function<bool(const char*, std::size_t)>& take);

  // The connection's side.
  void push(std::string piece);
  bool has_room();  // false: the window is full, and the handler will call `room`
  void finish();
  void fail(Failure why);
  Failure failure() const;
  bool started() const;

 private:
  std::function<void()> start_, room_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  std::size_t held_ = 0;
  bool started_ = false, finished_ = false, waiting_for_room_ = false;
  Failure failure_ = Failure::none;
};

}  // namespace local_service
