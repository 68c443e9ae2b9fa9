/*
 * Keeps a table of open connections, each either waiting for bytes or being served, and closes
 * waiters when there are too many. The waiting flag, the total and the per-peer counts change
 * together under one mutex. wait() enforces the bounds: make_room() takes the victims out of the
 * table, and they are closed after the mutex is released. The table holds weak pointers, so an
 * entry does not keep its connection alive.
 */
#include "open_connections.hpp"

#include "http_connection.hpp"

namespace local_service {

void OpenConnections::add(const std::shared_ptr<HttpConnection>& connection,
                          const std::string& peer) {
  std::lock_guard lock(mutex_);
  // A new connection is not waiting yet, so it counts towards neither bound until its first
  // wait().
  entries_[connection.get()] = Entry{connection, peer, false, false, Clock::now()};
}

void OpenConnections::remove(const HttpConnection* connection) {
  std::lock_guard lock(mutex_);
  if (const auto found = entries_.find(connection); found != entries_.end()) erase(found);
}

void OpenConnections::erase(std::unordered_map<const HttpConnection*, Entry>::iterator at) {
  // The counts come down first, as stop_waiting() still needs the entry's flag and peer.
  stop_waiting(at->second);
  entries_.erase(at);
}

void OpenConnections::stop_waiting(Entry& entry) {
  if (!entry.waiting) return;
  entry.waiting = false;
  --waiting_;
  // A peer's row goes with its last waiter, so the map does not grow with every address seen.
  if (--waiting_by_peer_[entry.peer] == 0) waiting_by_peer_.erase(entry.peer);
}

void OpenConnections::serve(const HttpConnection* connection) {
  std::lock_guard lock(mutex_);
  if (const auto found = entries_.find(connection); found != entries_.end())
    stop_waiting(found->second);
}

void OpenConnections::wait(const HttpConnection* connection, bool slow) {
  std::vector<std::shared_ptr<HttpConnection>> to_close;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(connection);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    // A repeated call of the same kind keeps `since`, so age runs from the start of the wait; a
    // change between idle and slow starts it anew.
    if (entry.waiting && entry.slow == slow) return;
    if (!entry.waiting) {
      entry.waiting = true;
      ++waiting_;
      ++waiting_by_peer_[entry.peer];
    }
    entry.slow = slow;
    entry.since = Clock::now();
    const std::string peer = entry.peer;
    // The peer's own bound goes first: what it evicts also lowers the total, which may spare other
    // peers' connections.
    make_room(connection, peer, per_peer_, to_close);
    make_room(connection, {}, total_, to_close);
  }
  for (const auto& victim : to_close) victim->close_soon();
}

void OpenConnections::make_room(const HttpConnection* keep, const std::string& peer,
                                std::size_t bound,
                                std::vector<std::shared_ptr<HttpConnection>>& to_close) {
  const auto count = [&] {
    if (peer.empty()) return waiting_;
    const auto found = waiting_by_peer_.find(peer);
    return found == waiting_by_peer_.end() ? std::size_t{0} : found->second;
  };
  while (count() > bound) {
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const Entry& entry = it->second;
      if (it->first == keep || !entry.waiting || (!peer.empty() && entry.peer != peer)) continue;
      // With waiters idle since 1, slow since 5 and slow since 3, the one slow since 3 is chosen.
      const bool older = victim == entries_.end() || (entry.slow && !victim->second.slow) ||
                         (entry.slow == victim->second.slow && entry.since < victim->second.since);
      if (older) victim = it;
    }
    // Only `keep` is left to take, as with a bound of 0, so the count may stay above the bound.
    if (victim == entries_.end()) return;
    // A connection already destroyed has nothing to close, but its entry still goes, which lowers
    // the count.
    if (auto connection = victim->second.connection.lock())
      to_close.push_back(std::move(connection));
    erase(victim);
  }
}

void OpenConnections::close_all() {
  std::vector<std::shared_ptr<HttpConnection>> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : entries_)
      if (auto connection = entry.connection.lock()) all.push_back(std::move(connection));
  }
  for (const auto& connection : all) connection->close_soon();
}

std::size_t OpenConnections::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace local_service
