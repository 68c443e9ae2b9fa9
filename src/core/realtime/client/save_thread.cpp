/*
 * Writes queued groups of records on a background thread that the first push starts. Each push
 * gets a ticket; run() takes groups for the same point off the queue, writes them with the mutex
 * released and files a result under each ticket for try_take() or take(). One mutex guards the
 * queue, the results and the flags. Once a write fails, later groups fail unwritten until
 * recover().
 */
#include "core/realtime/client/save_thread.hpp"

#include <system_error>

namespace realtime::client {
namespace {

const char kFailed[] = "写入课堂恢复点失败";

}  // namespace

SaveThread::SaveThread(Writer writer) : writer_(std::move(writer)) {}

SaveThread::~SaveThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t SaveThread::push(std::filesystem::path point, Records records) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(Queued{ticket, std::move(point), std::move(records)});
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the save runs here, as it did before there was one.
      std::vector<Queued> here;
      // The lock has been held since push_back, so the last entry is still this call's group.
      here.push_back(std::move(queue_.back()));
      queue_.pop_back();
      flush_and_keep(lock, std::move(here));
      return ticket;
    }
  }
  lock.unlock();
  wake_.notify_one();
  return ticket;
}

std::optional<SaveThread::Result> SaveThread::try_take(std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  const auto found = results_.find(ticket);
  if (found == results_.end()) return std::nullopt;
  Result result = std::move(found->second);
  results_.erase(found);
  return result;
}

SaveThread::Result SaveThread::take(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  // Tickets start at 1, so 0 and numbers not yet given are refused here; waiting for them could
  // block forever.
  if (ticket == 0 || ticket >= next_ticket_) return std::unexpected(std::string(kFailed));
  done_.wait(lock, [&] { return results_.contains(ticket); });
  Result result = std::move(results_.at(ticket));
  results_.erase(ticket);
  return result;
}

void SaveThread::recover() {
  std::lock_guard lock(mutex_);
  failed_ = false;
}

std::map<std::uint64_t, SaveThread::Result> SaveThread::flush(std::vector<Queued> groups,
                                                              bool failed) {
  std::map<std::uint64_t, Result> results;
  // Starts as a failure, which stands both when the write is skipped and when the writer throws.
  Result written = std::unexpected(std::string(kFailed));
  if (!failed) {
    Records all;
    if (groups.size() == 1) {
      all = std::move(groups.front().records);
    } else {
      for (Queued& group : groups)
        for (base::json::Json& record : group.records) all.push_back(std::move(record));
    }
    try {
      written = writer_(groups.front().point, all);
    } catch (...) {
    }
  }
  for (const Queued& group : groups) {
    results.emplace(group.ticket, written);
    // Three groups written in 900 bytes get 900, 0 and 0, so adding up the results counts no byte
    // twice.
    if (written) written = 0;
  }
  return results;
}

void SaveThread::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    // Groups queued before the stop still go: their caller may be waiting for them.
    wake_.wait(lock, [&] { return !queue_.empty() || stop_; });
    if (queue_.empty()) return;
    // Everything queued for the same point goes in one flush.
    std::vector<Queued> groups;
    groups.push_back(std::move(queue_.front()));
    queue_.pop_front();
    // Only neighbours join, which keeps the queue's order: points A, A, B, A take three flushes.
    while (!queue_.empty() && queue_.front().point == groups.front().point) {
      groups.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    flush_and_keep(lock, std::move(groups));
    done_.notify_all();
  }
}

void SaveThread::flush_and_keep(std::unique_lock<std::mutex>& lock, std::vector<Queued> groups) {
  const bool failed = failed_;
  lock.unlock();
  auto results = flush(std::move(groups), failed);
  lock.lock();
  // Groups of one flush succeed or fail together, so the first result speaks for all.
  if (!results.begin()->second) failed_ = true;
  results_.merge(results);
}

}  // namespace realtime::client
