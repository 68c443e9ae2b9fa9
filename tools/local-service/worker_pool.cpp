#include "worker_pool.hpp"

#include <chrono>
#include <thread>

namespace local_service {
namespace {

// A worker idle this long ends; the next burst of connections starts new ones.
constexpr std::chrono::seconds kIdleWorker{30};
// Workers kept waiting ahead of need: starting a thread takes milliseconds on a busy machine,
// waking a waiting one does not.
constexpr std::size_t kSpareWorkers = 4;

}  // namespace

WorkerPool::WorkerPool(std::size_t max_workers) : max_workers_(max_workers) {}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  tasks_.push_back(std::move(fn));
  if (idle_ >= tasks_.size()) wake_.notify_one();
  // Enough for every waiting task, and the spares.
  while (workers_ < max_workers_ && idle_ < tasks_.size() + kSpareWorkers) start_worker();
}

void WorkerPool::start_worker() {
  ++workers_;
  ++idle_;  // counted idle until it takes its first task
  std::thread([this] { work(); }).detach();
}

void WorkerPool::shutdown() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return workers_ == 0; });
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!wake_.wait_for(lock, kIdleWorker, [this] { return stopping_ || !tasks_.empty(); })) {
      // Idle too long; the spares stay.
      if (idle_ > kSpareWorkers) break;
      continue;
    }
    if (tasks_.empty()) break;  // stopping, with nothing left to do
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    --idle_;
    if (!stopping_ && workers_ < max_workers_ && idle_ < tasks_.size() + kSpareWorkers)
      start_worker();
    lock.unlock();
    task();
    lock.lock();
    ++idle_;
  }
  --idle_;
  --workers_;
  // Under the lock: once it is released the pool may be gone.
  ended_.notify_all();
}

}  // namespace local_service
