#include "worker_pool.hpp"

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include "task_ring.hpp"

namespace local_service {
namespace {

// A worker idle this long ends; the next burst of connections starts new ones.
constexpr std::chrono::seconds kIdleWorker{30};
// Workers kept waiting ahead of need: starting a thread takes milliseconds on a busy machine,
// waking a waiting one does not.
constexpr std::size_t kSpareWorkers = 4;
// Tasks waiting at once: one per connection at most (a connection hands over one request at a
// time), so a full ring means tens of thousands of connections; the connection's thread then
// waits for room.
constexpr std::size_t kRingSize = 1 << 16;

}  // namespace

struct WorkerPool::Shared {
  explicit Shared(std::size_t max) : max_workers(max) {}

  void start_worker(const std::shared_ptr<Shared>& self);
  // Starts workers while fewer are idle than tasks wait, and the spares.
  void top_up(const std::shared_ptr<Shared>& self);
  void work();

  const std::size_t max_workers;
  TaskRing ring{kRingSize};
  std::counting_semaphore<> ready{0};  // one count per task in the ring, and the stop's
  std::atomic<std::size_t> workers{0};
  std::atomic<std::size_t> idle{0};  // counted idle until it takes its first task
  std::atomic<std::size_t> waiting{0};
  std::atomic<bool> stopping{false};
};

void WorkerPool::Shared::start_worker(const std::shared_ptr<Shared>& self) {
  std::size_t count = workers.load();
  do {
    if (count >= max_workers) return;
  } while (!workers.compare_exchange_weak(count, count + 1));
  ++idle;
  std::thread([self] { self->work(); }).detach();
}

void WorkerPool::Shared::top_up(const std::shared_ptr<Shared>& self) {
  while (!stopping && workers.load() < max_workers && idle.load() < waiting.load() + kSpareWorkers)
    start_worker(self);
}

void WorkerPool::Shared::work() {
  for (;;) {
    if (!ready.try_acquire_for(kIdleWorker)) {
      // Idle too long; the spares stay.
      if (idle.load() > kSpareWorkers) break;
      continue;
    }
    TaskRing::Task task;
    // The count is there once the task is: a pop can only miss a slot a push before it has
    // claimed and not yet filled, which it is about to.
    while (!ring.pop(task)) {
      if (stopping) break;
      std::this_thread::yield();
    }
    if (!task) break;  // stopping, with nothing left to do
    --waiting;
    --idle;
    task();
    task = nullptr;
    ++idle;
  }
  --idle;
  --workers;
  workers.notify_all();
}

WorkerPool::WorkerPool(std::size_t max_workers) : shared_(std::make_shared<Shared>(max_workers)) {}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::enqueue(std::function<void()> fn) {
  Shared& pool = *shared_;
  if (pool.stopping) return;
  ++pool.waiting;
  while (!pool.ring.push(fn)) std::this_thread::yield();
  pool.ready.release();
  pool.top_up(shared_);
}

void WorkerPool::shutdown() {
  Shared& pool = *shared_;
  if (pool.stopping.exchange(true)) {
    for (auto n = pool.workers.load(); n != 0; n = pool.workers.load()) pool.workers.wait(n);
    return;
  }
  // Every worker wakes; each takes what is left in the ring, then ends.
  pool.ready.release(static_cast<std::ptrdiff_t>(pool.max_workers) + 1);
  for (auto n = pool.workers.load(); n != 0; n = pool.workers.load()) pool.workers.wait(n);
}

}  // namespace local_service
