#pragma once
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// One save at a time on a thread of its own: the teacher's worker sequences the next commits
// while the disk flushes the last ones.
namespace realtime::client {

class SaveThread {
 public:
  // The bytes written, or the error text.
  using Result = std::expected<std::size_t, std::string>;

  SaveThread() = default;
  SaveThread(const SaveThread&) = delete;
  SaveThread& operator=(const SaveThread&) = delete;
  // Lets the save in flight finish, then joins the thread.
  ~SaveThread();

  // Runs job on the thread; a save still in flight is waited for first.
  void start(std::function<Result()> job);
  // Waits for the save last started and gives its result; the error text when none was started.
  Result wait();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<Result()> job_;
  std::optional<Result> result_;
  bool started_ = false;  // a job was started and its result not yet taken
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace realtime::client
