/*
 * Parks sockets in one epoll set until bytes arrive or their deadline passes, then calls their
 * resume function. wait() adds an entry, and run() on the room's own thread takes it out before
 * resuming it, so a connection that must wait once more needs another wait(). The mutex guards the
 * map and the per-peer counts, which change together.
 */
#include "waiting_room.hpp"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace local_service {
namespace {

// How often deadlines are looked at while no bytes come.
constexpr std::chrono::milliseconds kTick{50};

}  // namespace

WaitingRoom::WaitingRoom(std::size_t total, std::size_t per_peer)
    : total_(total), per_peer_(per_peer), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  thread_ = std::thread([this] { run(); });
}

WaitingRoom::~WaitingRoom() {
  stop();
  if (epoll_ >= 0) ::close(epoll_);
}

std::size_t WaitingRoom::size() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

// The fd leaves the epoll set before the entry is handed out, since dropping the entry may close
// the fd, and a later wait() must be able to add it afresh.
WaitingRoom::Entry WaitingRoom::take(std::map<int, Entry>::iterator at) {
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, at->first, nullptr);
  Entry entry = std::move(at->second);
  waiting_.erase(at);
  auto count = per_peer_count_.find(entry.waiter.peer);
  if (count != per_peer_count_.end() && --count->second == 0) per_peer_count_.erase(count);
  return entry;
}

std::map<int, WaitingRoom::Entry>::iterator WaitingRoom::oldest(const std::string& peer) {
  auto best = waiting_.end();
  for (auto at = waiting_.begin(); at != waiting_.end(); ++at) {
    if (!peer.empty() && at->second.waiter.peer != peer) continue;
    if (best == waiting_.end()) {
      best = at;
      continue;
    }
    // Slow heads before idle connections; among them, the one waiting longest.
    const auto& a = at->second;
    const auto& b = best->second;
    // A slow head waiting since 10 s is picked over an idle connection since 5 s; when both are
    // slow or both idle, the earlier one is.
    if (a.waiter.slow != b.waiter.slow ? a.waiter.slow : a.since < b.since) best = at;
  }
  return best;
}

void WaitingRoom::wait(Waiter waiter) {
  std::vector<Entry> closed;  // dropped outside the lock: dropping closes sockets
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || epoll_ < 0) return;
    while (per_peer_count_[waiter.peer] >= per_peer_) {
      auto at = oldest(waiter.peer);
      if (at == waiting_.end()) break;
      closed.push_back(take(at));
    }
    while (waiting_.size() >= total_) {
      auto at = oldest({});
      if (at == waiting_.end()) break;
      closed.push_back(take(at));
    }
    closed_for_room_ += closed.size();
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = waiter.fd;
    // An event may fire before the map entry exists, but run() needs this mutex to look it up and
    // so finds the entry.
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, waiter.fd, &event) != 0) {
      closed.push_back({std::move(waiter), Clock::now()});
    } else {
      ++per_peer_count_[waiter.peer];
      // Copied first because the arguments below may be evaluated in any order, and one moves the
      // waiter.
      const int fd = waiter.fd;
      waiting_.insert_or_assign(fd, Entry{std::move(waiter), Clock::now()});
    }
  }
}

void WaitingRoom::stop() {
  std::map<int, Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    for (auto& [fd, entry] : waiting_) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    dropped.swap(waiting_);
    per_peer_count_.clear();
  }
  // Joined without the mutex, which run() needs to see stopped_; the dropped entries are destroyed
  // after the thread has ended.
  if (thread_.joinable()) thread_.join();
}

void WaitingRoom::run() {
  std::vector<epoll_event> events(256);
  auto next_tick = Clock::now() + kTick;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
    }
    const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                               static_cast<int>(kTick.count()));
    std::vector<Entry> ready;
    {
      std::lock_guard lock(mutex_);
      for (int i = 0; i < n; ++i) {
        auto at = waiting_.find(events[static_cast<std::size_t>(i)].data.fd);
        if (at != waiting_.end()) ready.push_back(take(at));
      }
      const auto now = Clock::now();
      // Traffic can end epoll_wait early, so this limits the scan of all deadlines to one per 50
      // ms.
      if (now >= next_tick) {
        next_tick = now + kTick;
        for (auto at = waiting_.begin(); at != waiting_.end();) {
          auto here = at++;
          if (here->second.waiter.until <= now) ready.push_back(take(here));
        }
      }
    }
    // Called outside the mutex, so that resume may lead to wait() again without a deadlock.
    for (auto& entry : ready) entry.waiter.resume();
  }
}

}  // namespace local_service
