#pragma once
// The service's open connections, from any of the connections' threads. Those waiting for bytes
// (idle between requests, or a head or body under way) are bounded in total and per peer address:
// past a bound the oldest slow one is closed first, then the oldest idle one. A connection whose
// request is being handled is never closed for room.
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace local_service {

class HttpConnection;

class OpenConnections {
 public:
  using Clock = std::chrono::steady_clock;
  OpenConnections(std::size_t waiting, std::size_t waiting_per_peer)
      : total_(waiting), per_peer_(waiting_per_peer) {}

  void add(const std::shared_ptr<HttpConnection>& connection, const std::string& peer);
  void remove(const HttpConnection* connection);
  // Waiting for bytes; `slow`: within a request.
  void wait(const HttpConnection* connection, bool slow);
  // Being served: not waiting.
  void serve(const HttpConnection* connection);
  // Closes every connection (the server is stopping).
  void close_all();
  std::size_t size() const;

 private:
  struct Entry {
    std::weak_ptr<HttpConnection> connection;
    std::string peer;
    bool waiting = false, slow = false;
    Clock::time_point since;
  };
  // With the mutex held.
  void stop_waiting(Entry& entry);
  // With the mutex held: takes waiters, other than `keep`, off the books until `peer`'s (or
  // all, when empty) are within `bound`; they are closed once the mutex is let go.
  void make_room(const HttpConnection* keep, const std::string& peer, std::size_t bound,
                 std::vector<std::shared_ptr<HttpConnection>>& to_close);
  void erase(std::unordered_map<const HttpConnection*, Entry>::iterator at);

  const std::size_t total_, per_peer_;
  mutable std::mutex mutex_;
  std::unordered_map<const HttpConnection*, Entry> entries_;
  std::size_t waiting_ = 0;
  std::map<std::string, std::size_t> waiting_by_peer_;
};

}  // namespace local_service
