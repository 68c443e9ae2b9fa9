#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.hpp"

// The journal's saves on a thread of its own, queued: the teacher's worker sequences the next
// commits while the disk flushes the last ones, and every group queued during a flush is written
// by the next one, with one flush to the disk for all of them.
namespace realtime::client {

class SaveThread {
 public:
  // The bytes written, or the error text.
  using Result = std::expected<std::size_t, std::string>;
  using Records = std::vector<base::json::Json>;
  // Appends records beside a point and flushes them to the disk (append_journal); all or none.
  using Writer = std::function<Result(const std::filesystem::path&, const Records&)>;

  explicit SaveThread(Writer writer);
  SaveThread(const SaveThread&) = delete;
  SaveThread& operator=(const SaveThread&) = delete;
  // Lets the saves queued finish, then joins the thread.
  ~SaveThread();

  // Queues one group's records behind those queued before; gives the group's ticket.
  std::uint64_t push(std::filesystem::path point, Records records);
  // The group's result once its flush ended, taken; nothing while it is queued or flushing.
  // The bytes of a flush are counted with the first group it wrote.
  std::optional<Result> try_take(std::uint64_t ticket);
  // Waits for the group's result and takes it; the error text for a ticket never given.
  Result take(std::uint64_t ticket);
  // A failed flush fails every group queued after it, unwritten (their records would follow
  // commits that never were), until this is called once whatever replaces them is decided.
  void recover();

 private:
  struct Queued {
    std::uint64_t ticket = 0;
    std::filesystem::path point;
    Records records;
  };

  void run();
  // Writes the groups as one flush and keeps their results; the mutex is not held.
  std::map<std::uint64_t, Result> flush(std::vector<Queued> groups, bool failed);
  // The same with `lock` held on entry and exit: released for the write, the results kept after.
  void flush_and_keep(std::unique_lock<std::mutex>& lock, std::vector<Queued> groups);

  Writer writer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Queued> queue_;
  std::map<std::uint64_t, Result> results_;
  std::uint64_t next_ticket_ = 1;
  bool failed_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace realtime::client
