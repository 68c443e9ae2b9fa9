#pragma once
// The event relay on a loopback UDP port: clients announce the ticket of their media grant
// ("PCR1" hello), the relay confirms it, and forwards each tagged data packet to the other
// confirmed participants of the same class, tagged again under each receiver's key with the
// receiver's own sequence. A member's address is that of its first hello; only a fresh packet
// under its key moves it (a hello from a new socket is answered once the old address has gone
// quiet). Bounded: 64 senders per class, 4096 tickets, a send backlog of 4096 datagrams,
// datagrams per second per member (counted after the tag) and per other source (before any
// lookup); a packet whose tag, ticket, address or sequence fails is dropped and counted.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "fixtures.hpp"

namespace local_service {

struct RelayGrant {
  std::string address;  // "127.0.0.1:port"
  std::string ticket;   // standard Base64
  std::string key;      // standard Base64
};

class EventRelay {
 public:
  static constexpr std::size_t kSendersPerClass = 64;
  static constexpr std::size_t kTickets = 4096;
  static constexpr std::size_t kBacklog = 4096;

  // The relay on 127.0.0.1:port (0 picks one), or nothing when the port cannot be bound.
  static std::unique_ptr<EventRelay> start(int port);
  ~EventRelay();
  EventRelay(const EventRelay&) = delete;
  EventRelay& operator=(const EventRelay&) = delete;

  int port() const { return port_; }
  // A fresh ticket and key for this sender of the class (replacing its earlier one), or nothing
  // when the class already has its 64 senders.
  std::optional<RelayGrant> issue(const std::string& class_session, const std::string& sender);
  // {"forwarded", "confirmed", "badTag", "unknownTicket", "unconfirmed", "replayed", "malformed",
  //  "backlogDropped", "rebound", "helloRefused", "sourceLimited"}
  Json stats();
  void reset();

  struct Impl;

 private:
  EventRelay() = default;
  void run();

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
};

}  // namespace local_service
