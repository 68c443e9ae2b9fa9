/*
 * Exchanges realtime messages with a relay over one connected UDP socket, using no thread or timer
 * of its own. bind() opens the socket and sends the first hello; after that send() and take() call
 * receive(), which renews hellos and moves waiting datagrams through handle() and file() into
 * reliable_ or live_. last_confirmation_ms_ is the link state: sending needs a confirmation less
 * than 10 seconds old, so one of these calls must keep coming for the keep-alive to go out.
 */
#include "core/transport/relay/relay_transport.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/transport/relay/packet.hpp"

namespace transport::relay {
namespace {

std::string socket_error(const char* stage) {
  return std::string(stage) + ": " + std::strerror(errno);
}

// Truncates, so time limits compare whole seconds: an age of 9,999 ms counts as 9 and is still
// confirmed, 10,000 ms counts as 10 and is not.
std::int64_t whole_seconds(std::int64_t ms) {
  return ms / 1000;
}

}  // namespace

std::expected<std::shared_ptr<RelayTransport>, std::string> RelayTransport::bind(
    const realtime::RelayEndpoint& endpoint, const base::Clock& clock) {
  const auto address = parse_socket_address(endpoint.address);
  if (!address) return std::unexpected(std::string("事件中转地址无效"));
  const int fd = ::socket(address->family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(socket_error("socket"));
  const auto fail = [fd](const char* stage) {
    // The text is built before ::close, which may overwrite errno.
    std::string text = socket_error(stage);
    ::close(fd);
    return std::unexpected(std::move(text));
  };
  sockaddr_storage local{};
  socklen_t local_length = 0;
  if (address->family() == AF_INET6) {
    auto* six = reinterpret_cast<sockaddr_in6*>(&local);
    six->sin6_family = AF_INET6;
    six->sin6_addr = in6addr_any;
    local_length = sizeof(sockaddr_in6);
  } else {
    auto* four = reinterpret_cast<sockaddr_in*>(&local);
    four->sin_family = AF_INET;
    four->sin_addr.s_addr = htonl(INADDR_ANY);
    local_length = sizeof(sockaddr_in);
  }
  // The port is still 0 from the zeroed storage, so the kernel picks a free local one.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), local_length) != 0) return fail("bind");
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  // Connecting a UDP socket sends nothing; it fixes the peer, so send and recv need no address and
  // the kernel discards datagrams from other sources.
  if (::connect(fd, address->get(), address->length) != 0) return fail("connect");
  std::shared_ptr<RelayTransport> transport(new RelayTransport(fd, endpoint, *address, clock));
  transport->send_hello();
  return transport;
}

// Takes ownership of fd. The spare byte in buffer_ exposes oversized datagrams: recv cuts them to
// kMaxDatagram + 1 bytes, a size handle() drops.
RelayTransport::RelayTransport(int fd, realtime::RelayEndpoint endpoint, SocketAddress address,
                               const base::Clock& clock)
    : fd_(fd),
      endpoint_(std::move(endpoint)),
      address_(address),
      clock_(&clock),
      buffer_(kMaxDatagram + 1) {}

RelayTransport::~RelayTransport() {
  if (fd_ >= 0) ::close(fd_);
}

bool RelayTransport::confirmed() const {
  return last_confirmation_ms_ && whole_seconds(now() - *last_confirmation_ms_) < kConfirmLifetimeS;
}

void RelayTransport::send_hello() {
  const auto hello = encode_hello(endpoint_.ticket);
  (void)::send(fd_, hello.data(), hello.size(), MSG_NOSIGNAL);
  // Recorded even when the send failed, so a lost hello waits for the next due time instead of
  // being repeated on every call.
  last_hello_ms_ = now();
}

void RelayTransport::receive() {
  // No hello yet counts as endlessly long ago. Without a live confirmation hellos go out at most
  // once a second; with one, the next is due from 3,000 ms, since 2,999 ms truncates to 2.
  const std::int64_t since_hello =
      last_hello_ms_ ? whole_seconds(now() - *last_hello_ms_) : INT64_MAX;
  if (!last_confirmation_ms_) {
    if (since_hello >= 1) send_hello();
  } else if (!confirmed()) {
    if (since_hello >= 1) send_hello();
  } else if (since_hello > 2) {
    send_hello();  // the keep-alive
  }
  // The cap keeps one call finite when datagrams arrive as fast as they are read; the rest wait in
  // the socket for the next call.
  for (std::size_t i = 0; i < kReadsPerCall; ++i) {
    const ssize_t got = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    if (got < 0) break;
    handle({buffer_.data(), static_cast<std::size_t>(got)});
  }
}

void RelayTransport::handle(std::span<const std::uint8_t> d) {
  if (d.size() < 5 || d.size() > kMaxDatagram || std::memcmp(d.data(), "PCR1", 4) != 0) return;
  if (d[4] == kConfirm) {
    // 21 bytes are the 5-byte header plus the first 16 bytes of the ticket, so a confirmation that
    // echoes a different ticket prefix is ignored.
    if (endpoint_.ticket.size() >= 16 && d.size() == 21 &&
        std::memcmp(d.data() + 5, endpoint_.ticket.data(), 16) == 0) {
      // After silence the relay may count this receiver afresh: the window starts again.
      if (!confirmed()) window_.reset();
      // Set after the confirmed() test above, which must still see the old time to notice the
      // silence.
      last_confirmation_ms_ = now();
    }
    return;
  }
  if (d[4] != kDataFromRelay || d.size() < 32) return;
  ++counters_.received;
  FromRelayError error{};
  auto packet = decode_from_relay(endpoint_.key, d, &error);
  if (!packet) {
    if (error == FromRelayError::BadTag) ++counters_.bad_mac;
    return;
  }
  // Comes after decoding because accept() changes the window: a datagram with a bad tag must not
  // raise the highest sequence and shut out real packets.
  if (!window_.accept(packet->sequence)) {
    ++counters_.replayed;
    return;
  }
  file({std::move(packet->sender), std::move(packet->payload)}, packet->stream);
}

void RelayTransport::file(realtime::RelayMessage message, std::uint8_t stream) {
  if (stream == realtime::stream_of(realtime::MessageKind::RealtimeEvents)) {
    // A full queue drops the new event and keeps the older ones in order.
    if (reliable_.size() < kReliableQueue)
      reliable_.push_back(std::move(message));
    else
      ++counters_.overflow;
    return;
  }
  if (stream < 3 || stream > 7) return;
  auto& list = live_[stream];
  // One slot per sender: a newer message replaces the waiting one in place, so the list keeps the
  // order in which senders were added.
  for (auto& entry : list) {
    if (entry.sender == message.sender) {
      entry = std::move(message);
      return;
    }
  }
  // With 64 senders waiting, a 65th is dropped until take() frees a slot; overflow does not count
  // it.
  if (list.size() < kLiveSenders) list.push_back(std::move(message));
}

std::expected<void, realtime::SendError> RelayTransport::send(
    realtime::MessageKind kind, std::span<const std::uint8_t> payload) {
  using realtime::SendError;
  if (payload.empty() || payload.size() > kMaxPayload)
    return std::unexpected(SendError::InvalidSize);
  if (!enabled_) return std::unexpected(SendError::NotConnected);
  // Runs before the check below so that a confirmation already waiting in the socket counts.
  receive();
  if (!confirmed()) return std::unexpected(SendError::NotConnected);
  if (endpoint_.ticket.size() < 16) return std::unexpected(SendError::Busy);
  // Advanced before sending and not rolled back, so a failed send leaves a gap rather than using a
  // sequence twice.
  ++send_sequence_;
  const auto packet = encode_to_relay(endpoint_.key, std::span(endpoint_.ticket).first(16),
                                      send_sequence_, realtime::stream_of(kind), payload);
  if (::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(packet.size()))
    return std::unexpected(SendError::Busy);
  ++counters_.sent;
  return {};
}

std::optional<realtime::RelayMessage> RelayTransport::take(realtime::MessageKind kind) {
  if (!enabled_) return std::nullopt;
  receive();
  if (kind == realtime::MessageKind::RealtimeEvents) {
    if (reliable_.empty()) return std::nullopt;
    auto message = std::move(reliable_.front());
    reliable_.pop_front();
    return message;
  }
  const auto found = live_.find(realtime::stream_of(kind));
  if (found == live_.end() || found->second.empty()) return std::nullopt;
  auto message = std::move(found->second.back());
  found->second.pop_back();
  return message;
}

void RelayTransport::update_endpoint(const realtime::RelayEndpoint& endpoint) {
  const auto address = parse_socket_address(endpoint.address);
  if (address && !(*address == address_)) {
    (void)::connect(fd_, address->get(), address->length);
    address_ = *address;
  }
  endpoint_ = endpoint;
  // The old window and confirmation do not carry over, so send() reports NotConnected until a
  // confirmation for the new ticket arrives. send_sequence_ and messages already queued are kept.
  window_.reset();
  last_confirmation_ms_.reset();
  send_hello();
}

}  // namespace transport::relay
