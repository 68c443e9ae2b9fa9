#pragma once
// The handlers' threads: a worker per request being handled (connections that wait for bytes,
// and bodies being read, hold none). A few spare workers wait ahead of need; beyond them, workers
// left idle for a while end.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace local_service {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_workers);
  ~WorkerPool();

  void enqueue(std::function<void()> fn);
  // Waits for every worker to finish its task and end.
  void shutdown();

 private:
  void work();
  void start_worker();  // with the mutex held

  const std::size_t max_workers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::deque<std::function<void()>> tasks_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace local_service
