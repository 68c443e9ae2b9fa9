#pragma once
// The call's own GLib context and the thread that runs it: every signalling step, every peer
// change and every timer of the call happens there, one at a time.
#include <glib.h>

#include <cstdint>
#include <functional>
#include <thread>

namespace native::call::webrtc::engine {

// Milliseconds of the steady clock, the call's measure of time.
std::int64_t steady_ms();

class EventLoop {
 public:
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Starts the thread: `on_start` runs first on it (the context already its default),
  // `on_stop` after the loop has ended, on the same thread.
  void start(std::function<void()> on_start, std::function<void()> on_stop);
  // Ends the loop and joins its thread.
  void stop();

  // Any thread.
  void post(std::function<void()> fn);
  void run_and_wait(std::function<void()> fn);
  // A repeating timer on the loop; `fn` answers whether to go on.
  guint every(guint ms, std::function<bool()> fn);
  // Loop thread.
  void stop_timer(guint& id);

  GMainContext* context() const { return ctx_; }

 private:
  GMainContext* ctx_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

}  // namespace native::call::webrtc::engine
