#include "desktop/gui/app/executor.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>

#include "core/base/log.hpp"

namespace gui::inline app {

namespace {

// Drains the executor when Qt delivers a posted event. Only a bare event crosses from the posting
// thread, and nothing on the UI thread reads what that thread wrote into it: the hand-off is
// ordered by Qt's event queue, whose lock the thread sanitizer does not see, so a functor posted
// through Qt would read as a race.
class DrainReceiver final : public QObject {
 public:
  explicit DrainReceiver(std::function<void()> drain) : drain_(std::move(drain)) {}

 protected:
  void customEvent(QEvent*) override { drain_(); }

 private:
  std::function<void()> drain_;
};

QEvent::Type drain_event() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

ForegroundExecutor::ForegroundExecutor(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), receiver_(std::make_unique<DrainReceiver>([this] { drain(); })) {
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

ForegroundExecutor::~ForegroundExecutor() {
  end_detached();
  // Jobs never run are dropped while the timers they may cancel are still here.
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(queue_);
  }
  left.clear();
}

void ForegroundExecutor::keep_detached(std::weak_ptr<detail::TaskStateBase> task) {
  detached_.push_back(std::move(task));
  // Most detached tasks end soon: forget the ended ones whenever the list has doubled.
  if (detached_.size() >= 2 * detached_pruned_at_ + 64) {
    std::erase_if(detached_, [](const auto& weak) { return weak.expired(); });
    detached_pruned_at_ = detached_.size();
  }
}

void ForegroundExecutor::end_detached() {
  // A frame's own teardown may detach more tasks: until none is left.
  while (!detached_.empty()) {
    auto kept = std::exchange(detached_, {});
    for (const auto& weak : kept) {
      const auto state = weak.lock();
      if (!state || state->done) continue;
      state->cancelled = true;
      if (auto release = std::exchange(state->on_cancel, nullptr)) release();
      // The frame first: it refers to the captures the kept closure holds.
      if (auto frame = std::exchange(state->frame, nullptr)) frame.destroy();
      state->keep_alive.reset();
    }
  }
  detached_pruned_at_ = 0;
}

void ForegroundExecutor::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  if (!drain_posted_) {
    drain_posted_ = true;
    QCoreApplication::postEvent(receiver_.get(), new QEvent(drain_event()));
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
  // A job that throws must not take the rest of the batch with it (nor unwind through Qt's
  // event loop): it is logged and the others run.
  for (auto& job : batch) {
    try {
      job();
    } catch (const std::exception& e) {
      base::log::error("gui::executor", "a foreground job failed: {}", e.what());
    } catch (...) {
      base::log::error("gui::executor", "a foreground job failed");
    }
  }
}

void ForegroundExecutor::run_until_parked() {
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
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(clock_->now() + d, state);
  }
  std::weak_ptr<detail::TaskState<void>> weak = state;
  state->on_cancel = [this, weak] {
    std::lock_guard lock(mutex_);
    for (auto i = timers_.begin(); i != timers_.end(); ++i) {
      if (!i->second.owner_before(weak) && !weak.owner_before(i->second)) {
        timers_.erase(i);
        break;
      }
    }
  };
  arm_timer();
  return Task<void>(state);
}

std::optional<TimePoint> ForegroundExecutor::next_deadline() const {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

void ForegroundExecutor::fire_due_timers() {
  const TimePoint now = clock_->now();
  for (;;) {
    std::weak_ptr<detail::TaskState<void>> weak;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first > now) return;
      weak = timers_.begin()->second;
      timers_.erase(timers_.begin());
    }
    // Completing resumes the task, which may set or cancel timers: outside the lock.
    if (auto s = weak.lock(); s && !s->cancelled) s->complete();
  }
}

void ForegroundExecutor::arm_timer() {
  if (!qtimer_) return;
  const auto next = next_deadline();
  if (!next) {
    qtimer_->stop();
    return;
  }
  const auto wait = *next - clock_->now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  qtimer_->start(static_cast<int>(std::max<long long>(0, ms)));
}

void ForegroundExecutor::advance_clock(Duration d) {
  auto* manual = dynamic_cast<ManualClock*>(clock_.get());
  run_until_parked();
  if (!manual) return;
  const TimePoint end = manual->now() + d;
  // Step from deadline to deadline so that a timer set by a woken task inside the window
  // also fires in order.
  for (auto next = next_deadline(); next && *next <= end; next = next_deadline()) {
    if (*next > manual->now()) manual->advance(*next - manual->now());
    fire_due_timers();
    run_until_parked();
  }
  if (end > manual->now()) manual->advance(end - manual->now());
  run_until_parked();
}

BackgroundExecutor::BackgroundExecutor(ForegroundExecutor& foreground, unsigned core_threads,
                                       unsigned max_threads)
    : foreground_(foreground), max_threads_(max_threads) {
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
  for (auto& t : threads_) t.join();
}

void BackgroundExecutor::submit(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // Jobs may block (network, disk): when every thread is busy, grow instead of starving.
  if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { worker(); });
  }
  wake_.notify_one();
}

bool BackgroundExecutor::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return quiet_.wait_for(lock, timeout, [this] { return running_ == 0 && jobs_.empty(); });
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
    ++running_;
    lock.unlock();
    job();
    lock.lock();
    if (--running_ == 0 && jobs_.empty()) quiet_.notify_all();
  }
}

}  // namespace gui::inline app
