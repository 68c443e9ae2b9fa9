#include "core/realtime/client/save_thread.hpp"

#include <system_error>

namespace realtime::client {

SaveThread::~SaveThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SaveThread::start(std::function<Result()> job) {
  if (started_) (void)wait();
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    result_.reset();
    started_ = true;
  }
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the save runs here, as it did before there was one.
      std::function<Result()> here;
      {
        std::lock_guard lock(mutex_);
        here = std::move(job_);
        job_ = nullptr;
      }
      Result result = std::unexpected(std::string("写入课堂恢复点失败"));
      try {
        result = here();
      } catch (...) {
      }
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
      return;
    }
  }
  wake_.notify_one();
}

SaveThread::Result SaveThread::wait() {
  std::unique_lock lock(mutex_);
  if (!started_) return std::unexpected(std::string("写入课堂恢复点失败"));
  done_.wait(lock, [&] { return result_.has_value(); });
  started_ = false;
  Result result = std::move(*result_);
  result_.reset();
  return result;
}

void SaveThread::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    // A job started before the stop still runs: its caller may be waiting for it.
    wake_.wait(lock, [&] { return job_ != nullptr || stop_; });
    if (job_ == nullptr) return;
    std::function<Result()> job = std::move(job_);
    job_ = nullptr;
    lock.unlock();
    Result result = std::unexpected(std::string("写入课堂恢复点失败"));
    try {
      result = job();
    } catch (...) {
    }
    lock.lock();
    result_ = std::move(result);
    done_.notify_all();
  }
}

}  // namespace realtime::client
