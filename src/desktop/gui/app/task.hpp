#pragma once
// Task<T>: the one mechanism for asynchronous flows on the UI thread. A task is either a
// coroutine run by the foreground executor or a completion handle filled by the executor (a
// background job, a timer). Awaiting is only allowed from another foreground task. Dropping a
// task cancels it (a coroutine frame is destroyed, a result is discarded) unless detached.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace gui::inline app {

namespace detail {
struct TaskStateBase;
}

// Runs closures later on the UI thread; implemented by the foreground executor.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void post(std::function<void()> job) = 0;
  // A detached coroutine nothing else owns: the scheduler ends its frame at teardown if
  // nothing resumed it to its end by then (a background job's answer never delivered).
  virtual void keep_detached(std::weak_ptr<detail::TaskStateBase>) {}
};

namespace detail {

struct TaskStateBase {
  Scheduler* scheduler = nullptr;
  std::coroutine_handle<> frame;         // the coroutine, for coroutine tasks
  std::weak_ptr<TaskStateBase> awaiter;  // the task waiting on this one
  std::shared_ptr<void> keep_alive;      // the closure a coroutine lambda lives in
  std::function<void()> on_cancel;       // releases a timer or job slot
  std::exception_ptr error;
  bool done = false;
  bool cancelled = false;
  bool detached = false;
  bool running = false;

  virtual ~TaskStateBase() = default;

  // Resumes the coroutine unless it has been cancelled meanwhile.
  static void resume(const std::weak_ptr<TaskStateBase>& weak) {
    auto s = weak.lock();
    if (!s || s->cancelled || s->done || !s->frame) return;
    s->running = true;
    s->frame.resume();
    s->running = false;
  }
  void schedule_resume() {
    std::weak_ptr<TaskStateBase> self = shared_from_base();
    scheduler->post([self] { resume(self); });
  }
  // Completion: wakes the waiting task on a later turn.
  void complete() {
    done = true;
    on_cancel = nullptr;
    if (auto a = awaiter.lock()) a->schedule_resume();
  }
  // Completion from a job of its own at the top of a turn (a background result handed back):
  // the waiting task resumes in that job, not one more turn later behind the frames and jobs
  // queued meanwhile.
  void complete_and_resume() {
    done = true;
    on_cancel = nullptr;
    if (auto a = awaiter.lock()) resume(a);
  }
  virtual std::shared_ptr<TaskStateBase> shared_from_base() = 0;
};

template <class T>
struct TaskState : TaskStateBase, std::enable_shared_from_this<TaskState<T>> {
  std::optional<T> value;
  std::shared_ptr<TaskStateBase> shared_from_base() override { return this->shared_from_this(); }
};

template <>
struct TaskState<void> : TaskStateBase, std::enable_shared_from_this<TaskState<void>> {
  std::shared_ptr<TaskStateBase> shared_from_base() override { return this->shared_from_this(); }
};

// A job that destroys a frame when the job is dropped, run or not: a queue discarded at
// teardown still frees the frames it held.
inline std::function<void()> destroy_later(std::coroutine_handle<> frame) {
  struct End {
    explicit End(std::coroutine_handle<> f) : frame(f) {}
    End(const End&) = delete;
    End& operator=(const End&) = delete;
    ~End() { frame.destroy(); }
    std::coroutine_handle<> frame;
  };
  return [end = std::make_shared<End>(frame)] {};
}

template <class T>
struct PromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      auto st = h.promise().state;
      // Dropped while it ran, the task has had its destroy queued already: only one is.
      const bool owned = std::exchange(st->frame, nullptr) != nullptr;
      st->keep_alive.reset();
      st->complete();
      // The frame is destroyed on a later turn: it is still on the call stack here.
      if (owned) st->scheduler->post(destroy_later(h));
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->error = std::current_exception(); }
};

}  // namespace detail

template <class T>
class Task;

namespace detail {
template <class T>
struct Promise : PromiseBase<T> {
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& v) {
    this->state->value.emplace(std::forward<U>(v));
  }
};
template <>
struct Promise<void> : PromiseBase<void> {
  Task<void> get_return_object();
  void return_void() {}
};
}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using State = detail::TaskState<T>;
  using promise_type = detail::Promise<T>;

  Task() = default;
  explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}
  Task(Task&& o) noexcept = default;
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      cancel();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { cancel(); }

  // Lets the task run to its end without this handle.
  void detach() {
    if (state_) {
      state_->detached = true;
      if (state_->frame && !state_->done && state_->scheduler)
        state_->scheduler->keep_detached(state_);
    }
    state_.reset();
  }
  bool valid() const { return state_ != nullptr; }
  bool is_done() const { return state_ && state_->done; }
  bool has_error() const { return state_ && state_->error != nullptr; }
  // The result of a finished task (rethrows its exception).
  decltype(auto) result() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

  // Used by the executors: start a coroutine task on its scheduler.
  void start(Scheduler& s, std::shared_ptr<void> keep_alive = {}) {
    state_->scheduler = &s;
    state_->keep_alive = std::move(keep_alive);
    state_->schedule_resume();
  }
  const std::shared_ptr<State>& state() const { return state_; }

  // Awaiting from a foreground coroutine task.
  bool await_ready() const noexcept { return state_->done; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    state_->awaiter = h.promise().state;
  }
  decltype(auto) await_resume() { return result(); }

 private:
  void cancel() {
    if (!state_ || state_->detached || state_->done) {
      state_.reset();
      return;
    }
    state_->cancelled = true;
    if (auto f = std::exchange(state_->on_cancel, nullptr)) f();
    if (auto frame = std::exchange(state_->frame, nullptr)) {
      if (state_->running) {
        state_->scheduler->post(detail::destroy_later(frame));
      } else {
        frame.destroy();
      }
    }
    state_.reset();
  }

  std::shared_ptr<State> state_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  this->state->frame = std::coroutine_handle<Promise>::from_promise(*this);
  return Task<T>(this->state);
}
inline Task<void> Promise<void>::get_return_object() {
  this->state->frame = std::coroutine_handle<Promise>::from_promise(*this);
  return Task<void>(this->state);
}
}  // namespace detail

}  // namespace gui::inline app
