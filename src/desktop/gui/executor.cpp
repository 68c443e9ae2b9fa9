/*
 * Runs jobs and timers on Qt's event loop, and blocking jobs on a pool of threads. Foreground
 * posts go into a locked queue that a queued Qt call drains; timers sit in deadline order and are
 * fired by a QTimer or, with a manual clock, by advance_clock. Background workers share one queue,
 * one mutex and one condition variable.
 */
#include "desktop/gui/executor.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace gui {

ForegroundExecutor::ForegroundExecutor(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), receiver_(std::make_unique<QObject>()) {
  // A manual clock gets no QTimer, so its timers fire only through advance_clock.
  if (!clock_->is_manual()) {
    qtimer_ = std::make_unique<QTimer>();
    qtimer_->setSingleShot(true);
    qtimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(qtimer_.get(), &QTimer::timeout, receiver_.get(), [this] {
      fire_due_timers();
      arm_timer();
    });
  }
}

ForegroundExecutor::~ForegroundExecutor() = default;

void ForegroundExecutor::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  // One queued call serves every post made before the drain: three quick posts cause one Qt event.
  // The flag shares the queue's mutex so that no job is left without a drain.
  if (!drain_posted_) {
    drain_posted_ = true;
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { drain(); }, Qt::QueuedConnection);
  }
}

void ForegroundExecutor::drain() {
  // Only the jobs present now: jobs posted while draining run on the next turn, so a task
  // loop cannot starve Qt's own events.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    drain_posted_ = false;
  }
  // Jobs run without the lock, because a job may call post, which takes it.
  for (auto& job : batch) job();
}

void ForegroundExecutor::run_until_parked() {
  // The cap on rounds ends the loop even if jobs keep posting more jobs.
  for (int round = 0; round < 100000; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    bool empty;
    {
      std::lock_guard lock(mutex_);
      empty = queue_.empty();
    }
    if (empty) return;
    drain();
  }
}

bool ForegroundExecutor::has_pending_work() const {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

Task<void> ForegroundExecutor::timer(Duration d) {
  auto state = std::make_shared<detail::TaskState<void>>();
  state->scheduler = this;
  auto it = timers_.emplace(clock_->now() + d, state);
  (void)it;
  // The cancel callback lives inside the state, so it holds a weak reference; a strong one would
  // make the state keep itself alive.
  std::weak_ptr<detail::TaskState<void>> weak = state;
  state->on_cancel = [this, weak] {
    for (auto i = timers_.begin(); i != timers_.end(); ++i) {
      // Two pointers share an owner when neither orders before the other. This works even if the
      // state has already expired.
      if (!i->second.owner_before(weak) && !weak.owner_before(i->second)) {
        timers_.erase(i);
        break;
      }
    }
  };
  arm_timer();
  return Task<void>(state);
}

void ForegroundExecutor::fire_due_timers() {
  const TimePoint now = clock_->now();
  while (!timers_.empty() && timers_.begin()->first <= now) {
    auto weak = timers_.begin()->second;
    // Removed before completion, since code woken by it may add or cancel timers.
    timers_.erase(timers_.begin());
    if (auto s = weak.lock(); s && !s->cancelled) s->complete();
  }
}

void ForegroundExecutor::arm_timer() {
  if (!qtimer_) return;
  if (timers_.empty()) {
    qtimer_->stop();
    return;
  }
  const auto wait = timers_.begin()->first - clock_->now();
  // Rounds down, so 1.7 ms becomes 1 ms. If the wake-up comes too early, nothing is due and the
  // timeout handler arms the timer again; overdue deadlines wait 0.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  qtimer_->start(static_cast<int>(std::max<long long>(0, ms)));
}

void ForegroundExecutor::advance_clock(Duration d) {
  auto* manual = dynamic_cast<ManualClock*>(clock_.get());
  // Queued jobs run first, so timers they set are measured from the time before the advance.
  run_until_parked();
  if (!manual) return;
  const TimePoint end = manual->now() + d;
  // Step from deadline to deadline so that a timer set by a woken task inside the window
  // also fires in order.
  while (!timers_.empty() && timers_.begin()->first <= end) {
    // Advancing 100 ms with a timer at 30, whose task then sets one for 40 ms later, stops at 30
    // and 70 before ending at 100.
    const auto next = timers_.begin()->first;
    if (next > manual->now()) manual->advance(next - manual->now());
    fire_due_timers();
    run_until_parked();
  }
  if (end > manual->now()) manual->advance(end - manual->now());
  run_until_parked();
}

BackgroundExecutor::BackgroundExecutor(ForegroundExecutor& foreground, unsigned core_threads,
                                       unsigned max_threads)
    : foreground_(foreground), max_threads_(max_threads) {
  // hardware_concurrency may return 0, hence the minimum of two.
  if (core_threads == 0) core_threads = std::max(2u, std::thread::hardware_concurrency());
  if (max_threads_ < core_threads) max_threads_ = core_threads;
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < core_threads; ++i) threads_.emplace_back([this] { worker(); });
}

BackgroundExecutor::~BackgroundExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the lock, which workers need in order to exit. They finish the queued jobs
  // first.
  for (auto& t : threads_) t.join();
}

void BackgroundExecutor::submit(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // Jobs may block (network, disk): when every thread is busy, grow instead of starving.
  if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
    // The new job is already counted: two idle threads and three queued jobs add one thread.
    // Comparing with the queue length matters because an idle thread may be about to take an
    // earlier job.
    threads_.emplace_back([this] { worker(); });
  }
  wake_.notify_one();
}

unsigned BackgroundExecutor::thread_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<unsigned>(threads_.size());
}

void BackgroundExecutor::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released while the job runs, so other workers can take jobs and the job itself
    // can submit more.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace gui
