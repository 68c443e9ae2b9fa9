#pragma once
// Connections that wait for bytes (their next request, or the rest of a head) wait here, on one
// epoll thread, instead of holding a worker: a slow or idle peer costs a socket and its small
// buffer. When bytes come or its time is up, a connection is handed back (to a worker). Bounded
// in total and per peer address: past a bound the oldest unfinished head is closed first, then
// the oldest idle connection.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace local_service {

class WaitingRoom {
 public:
  using Clock = std::chrono::steady_clock;

  struct Waiter {
    int fd = -1;
    std::string peer;  // the remote address, without the port
    bool slow = false;  // a head under way (closed before idle connections)
    Clock::time_point until;
    // Bytes came, or `until` passed; called on the room's thread, it must not block. Dropping
    // the waiter (the function and what it holds) is how a connection is closed for room.
    std::function<void()> resume;
  };

  WaitingRoom(std::size_t total, std::size_t per_peer);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // Takes the waiter; after stop() it is dropped at once.
  void wait(Waiter waiter);
  // Drops every waiter and ends the thread.
  void stop();
  std::size_t size() const;
  // Waiters dropped for room since the start.
  std::uint64_t closed_for_room() const { return closed_for_room_; }

 private:
  struct Entry {
    Waiter waiter;
    Clock::time_point since;
  };
  void run();
  // With the mutex held: the entry to close to make room among `peer`'s (or all, when empty).
  std::map<int, Entry>::iterator oldest(const std::string& peer);
  Entry take(std::map<int, Entry>::iterator at);  // with the mutex held

  const std::size_t total_, per_peer_;
  const int epoll_;
  mutable std::mutex mutex_;
  std::map<int, Entry> waiting_;
  std::map<std::string, std::size_t> per_peer_count_;
  bool stopped_ = false;
  std::atomic<std::uint64_t> closed_for_room_{0};
  std::thread thread_;
};

}  // namespace local_service
