#pragma once
// The server's task queue: one worker per connection, so that a connection never waits behind
// idle ones. A few spare workers wait ahead of need; beyond them, workers left idle for a while
// end.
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
  // True while a task waits because every worker is busy: a connection that is only waiting
  // for its next request should then give its worker up.
  bool starved() const;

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
