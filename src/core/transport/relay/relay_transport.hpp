#pragma once
// The client's end of the UDP event relay: one connected non-blocking socket per call, read only
// when one of its operations is called. Used from one thread.
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/realtime/event_transport.hpp"
#include "core/transport/relay/replay_window.hpp"
#include "core/transport/relay/socket_address.hpp"

namespace transport::relay {

struct RelayCounters {
  std::uint64_t received = 0;
  std::uint64_t bad_mac = 0;
  std::uint64_t replayed = 0;
  std::uint64_t overflow = 0;
  std::uint64_t sent = 0;
};

inline constexpr std::size_t kReliableQueue = 4096;
inline constexpr std::size_t kLiveSenders = 64;
inline constexpr std::size_t kReadsPerCall = 256;
inline constexpr std::int64_t kConfirmLifetimeS = 10;

class RelayTransport {
 public:
  // The transport with its first hello sent, or the socket's error text.
  static std::expected<std::shared_ptr<RelayTransport>, std::string> bind(
      const realtime::RelayEndpoint& endpoint, const base::Clock& clock = base::system_clock());
  ~RelayTransport();
  RelayTransport(const RelayTransport&) = delete;
  RelayTransport& operator=(const RelayTransport&) = delete;

  // NotConnected, InvalidSize or Busy; the stream decides delivery, so no reliability flag.
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind,
                                                std::span<const std::uint8_t> payload);
  // Realtime events in arrival order; of the live kinds the newest message of the sender added
  // last.
  std::optional<realtime::RelayMessage> take(realtime::MessageKind kind);
  void update_endpoint(const realtime::RelayEndpoint& endpoint);
  // Sends a hello when due, then reads at most 256 datagrams.
  void receive();
  void send_hello();

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  const RelayCounters& counters() const { return counters_; }
  bool ever_confirmed() const { return last_confirmation_ms_.has_value(); }
  // A confirmation younger than 10 seconds.
  bool confirmed() const;

 private:
  RelayTransport(int fd, realtime::RelayEndpoint endpoint, SocketAddress address,
                 const base::Clock& clock);
  void handle(std::span<const std::uint8_t> datagram);
  void file(realtime::RelayMessage message, std::uint8_t stream);
  std::int64_t now() const { return clock_->steady_ms(); }

  int fd_ = -1;
  realtime::RelayEndpoint endpoint_;
  SocketAddress address_;
  const base::Clock* clock_;
  std::uint64_t send_sequence_ = 0;
  std::optional<std::int64_t> last_hello_ms_;
  std::optional<std::int64_t> last_confirmation_ms_;
  ReplayWindow window_;
  std::deque<realtime::RelayMessage> reliable_;
  std::map<std::uint8_t, std::vector<realtime::RelayMessage>> live_;
  std::vector<std::uint8_t> buffer_;
  RelayCounters counters_;
  bool enabled_ = true;
};

}  // namespace transport::relay
