/*
 * Gives a GLib main context its own thread, so work from other threads and timers run there one at
 * a time. The start hook runs before any queued work and the stop hook after the loop has quit,
 * both on that thread.
 */
#include "desktop/native/call/webrtc/engine/event_loop.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "desktop/native/call/webrtc/handoff.hpp"

namespace native::call::webrtc::engine {

// Milliseconds on a clock that never jumps with the wall time; only differences between two
// readings mean anything.
std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

EventLoop::EventLoop() : ctx_(g_main_context_new()), loop_(g_main_loop_new(ctx_, FALSE)) {}

void EventLoop::start(std::function<void()> on_start, std::function<void()> on_stop) {
  thread_ = std::thread([this, start = std::move(on_start), end = std::move(on_stop)] {
    // This also makes the thread the context's owner, so a post from the start or stop hook runs
    // at once.
    g_main_context_push_thread_default(ctx_);
    if (start) start();
    g_main_loop_run(loop_);
    if (end) end();
    g_main_context_pop_thread_default(ctx_);
  });
}

EventLoop::~EventLoop() {
  // The thread must be gone before the context is released. Work still queued then is freed
  // without being run.
  stop();
  g_main_loop_unref(loop_);
  g_main_context_unref(ctx_);
}

void EventLoop::stop() {
  if (!thread_.joinable()) return;
  g_main_loop_quit(loop_);
  // Joining from the loop's own thread would wait for itself, so stop belongs to another thread.
  thread_.join();
}

void EventLoop::post(std::function<void()> fn) {
  auto* held = new std::function<void()>(std::move(fn));
  handed_over(held);
  // On the loop thread GLib calls the function before post returns; from another thread it is
  // queued.
  g_main_context_invoke_full(
      ctx_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        taken_over(data);
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void EventLoop::run_and_wait(std::function<void()> fn) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  post([&] {
    fn();
    // Notifying under the lock keeps the waiter from returning and destroying `cv`, which lives on
    // its stack, while it is still in use.
    const std::lock_guard guard(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
}

guint EventLoop::every(guint ms, std::function<bool()> fn) {
  GSource* source = g_timeout_source_new(ms);
  auto* held = new std::function<bool()>(std::move(fn));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
  const guint id = g_source_attach(source, ctx_);
  // The context holds its own reference, and the function is deleted when the timer ends.
  g_source_unref(source);
  return id;
}

void EventLoop::stop_timer(guint& id) {
  if (id == 0) return;
  // The id counts only within this context, so it is looked up here; a timer that has already
  // ended is not found.
  if (GSource* s = g_main_context_find_source_by_id(ctx_, id)) g_source_destroy(s);
  id = 0;
}

}  // namespace native::call::webrtc::engine
