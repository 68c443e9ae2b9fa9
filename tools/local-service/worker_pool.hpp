#pragma once
// The server's task queue: a worker per connection that has a request to serve (connections
// that wait for bytes hold none). A few spare workers wait ahead of need; beyond them, workers
// left idle for a while end.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include <httplib.h>

namespace local_service {

class WorkerPool : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t max_workers);
  ~WorkerPool() override;

  void enqueue(std::function<void()> fn) override;
  // Waits for every worker to finish its task and end.
  void shutdown() override;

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
