#pragma once
// Foreground executor: jobs, coroutine tasks and timers on Qt's event loop (the UI thread).
// Background executor: a pool whose jobs may block; results come back to the UI thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "desktop/gui/app/clock.hpp"
#include "desktop/gui/app/task.hpp"

class QObject;
class QTimer;

namespace gui::inline app {

class ForegroundExecutor final : public Scheduler {
 public:
  explicit ForegroundExecutor(std::unique_ptr<Clock> clock);
  ~ForegroundExecutor() override;

  // Thread-safe: runs the job on the UI thread on a later turn of the event loop.
  void post(std::function<void()> job) override;
  void keep_detached(std::weak_ptr<detail::TaskStateBase> task) override;
  // Teardown: destroys the frames of detached coroutines still waiting, which nothing will
  // resume once the event loop has stopped. UI thread only.
  void end_detached();

  // Starts a coroutine task (on the next turn). The factory is kept alive with the frame, so a
  // capturing coroutine lambda is safe to pass.
  template <class F>
  auto spawn(F factory) -> decltype(factory()) {
    auto holder = std::make_shared<F>(std::move(factory));
    auto task = (*holder)();
    task.start(*this, holder);
    return task;
  }

  // A task that completes after the duration (measured on this executor's clock).
  Task<void> timer(Duration d);
  const Clock& clock() const { return *clock_; }
  TimePoint now() const { return clock_->now(); }

  // Tests: run every job that is ready, until nothing is left.
  void run_until_parked();
  // Tests with a manual clock: move time forward, firing timers in order.
  void advance_clock(Duration d);
  bool has_pending_work() const;
  // The earliest timer's deadline, if any.
  std::optional<TimePoint> next_deadline() const;

 private:
  void drain();
  void fire_due_timers();
  void arm_timer();

  std::unique_ptr<Clock> clock_;
  // Guards queue_, drain_posted_ and timers_: jobs are posted from any thread, and a timer may
  // be set or cancelled while another thread posts.
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool drain_posted_ = false;
  std::multimap<TimePoint, std::weak_ptr<detail::TaskState<void>>> timers_;
  std::unique_ptr<QObject> receiver_;
  std::unique_ptr<QTimer> qtimer_;                              // UI thread only
  std::vector<std::weak_ptr<detail::TaskStateBase>> detached_;  // UI thread only
  std::size_t detached_pruned_at_ = 0;
};

class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(ForegroundExecutor& foreground, unsigned core_threads = 0,
                              unsigned max_threads = 64);
  ~BackgroundExecutor();

  // Runs fn on a pool thread; the task completes on the UI thread with its result, and the task
  // awaiting it resumes in the same turn.
  template <class F>
  auto spawn(F fn) -> Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto state = std::make_shared<detail::TaskState<R>>();
    state->scheduler = &foreground_;
    std::weak_ptr<detail::TaskState<R>> weak = state;
    ForegroundExecutor* fg = &foreground_;
    submit([fn = std::move(fn), weak, fg]() mutable {
      std::shared_ptr<std::optional<R>> out;
      std::exception_ptr error;
      if constexpr (std::is_void_v<R>) {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
        fg->post([weak, error] {
          if (auto s = weak.lock(); s && !s->cancelled) {
            s->error = error;
            s->complete_and_resume();
          }
        });
      } else {
        auto value = std::make_shared<std::optional<R>>();
        try {
          value->emplace(fn());
        } catch (...) {
          error = std::current_exception();
        }
        fg->post([weak, value, error] {
          if (auto s = weak.lock(); s && !s->cancelled) {
            s->error = error;
            if (*value) s->value.emplace(std::move(**value));
            s->complete_and_resume();
          }
        });
      }
    });
    return Task<R>(state);
  }

  // Fire and forget.
  void submit(std::function<void()> job);
  unsigned thread_count() const;
  // Waits until no job is queued or running, up to timeout; false when jobs remain.
  bool wait_idle(std::chrono::milliseconds timeout);

 private:
  void worker();

  ForegroundExecutor& foreground_;
  unsigned max_threads_;
  // Guards jobs_, threads_, idle_, running_ and stopping_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable quiet_;  // signalled when the last running job ends
  unsigned running_ = 0;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  unsigned idle_ = 0;
  bool stopping_ = false;
};

}  // namespace gui::inline app
