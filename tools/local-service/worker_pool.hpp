#pragma once
// The handlers' threads for the requests whose handlers may block: a worker per request being
// handled (connections that wait for bytes, bodies being read, and handlers that never block
// hold none). Tasks go through a lock-free ring and a semaphore, so that neither a connection's
// thread handing a request over nor a worker taking one waits on a lock. A few spare workers wait
// ahead of need; beyond them, workers left idle for a while end.
#include <cstddef>
#include <functional>
#include <memory>

namespace local_service {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> fn);
  // Waits for every worker to finish its task and end.
  void shutdown();

 private:
  struct Shared;  // outlives the pool while a worker still runs
  std::shared_ptr<Shared> shared_;
};

}  // namespace local_service
