// Live packets through the local service's UDP event relay on loopback. Latency: 10,000 live-ink
// packets of 100 points (910 bytes) from one client to another at 120 per second, timed from
// before the sender's send to the receiver's decode; beside it the same packets over a bare
// loopback UDP socket pair, the floor the relay adds to. A packet "not seen" was replaced by a
// newer one of the same sender before the receiver took it (live lists keep the newest).
// Throughput: 30 senders of one class sending as fast as the relay takes them, each packet
// forwarded to the 29 others.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/model/service/grant.hpp"
#include "core/realtime/live/ink_live.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "goal.hpp"
#include "local_service.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using realtime::MessageKind;
namespace ink_live = realtime::live::ink_live;

// Sequence numbers run from 1 to this count, so 0 can stand for "nothing received yet".
constexpr int kPackets = 10'000;
constexpr int kRate = 120;
constexpr int kSenders = 30;

// Fills in just the relay part of a grant and lets the endpoint's own parser read it. The result
// is checked twice: once for fields that do not parse, once for a grant that yields no endpoint.
realtime::RelayEndpoint endpoint_of(const testing_support::Json& fields) {
  model::service::Grant grant;
  grant.relay = model::service::RelayFields{};
  grant.relay->address = fields["address"];
  grant.relay->ticket = fields["ticket"];
  grant.relay->key = fields["key"];
  auto endpoint = realtime::RelayEndpoint::from_grant(grant);
  if (!endpoint || !*endpoint) throw std::runtime_error("relay fields do not resolve");
  return **endpoint;
}

// Returns a transport that is ready for use. receive() is called on every turn so that the relay's
// answer gets processed; without a confirmation within five seconds the run ends, as figures from
// an unconfirmed member would mean nothing.
std::shared_ptr<transport::relay::RelayTransport> confirmed(const testing_support::Json& fields) {
  auto bound = transport::relay::RelayTransport::bind(endpoint_of(fields));
  if (!bound) throw std::runtime_error(bound.error());
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (!(*bound)->confirmed()) {
    if (Clock::now() > until) throw std::runtime_error("the relay did not confirm");
    (*bound)->receive();
    std::this_thread::yield();
  }
  return *bound;
}

// Packets differ in their sequence alone, so their size and encoding work stay nearly the same.
// The points lie on a line: the last is (99, 198).
ink_live::LiveInkPacket stroke_packet(std::uint64_t sequence) {
  ink_live::LiveInkPacket p;
  p.session_id.bytes.fill(1);
  p.stroke_id.bytes.fill(2);
  p.media_epoch = 1;
  p.sequence = sequence;
  p.author_version = 1;
  p.width = 3;
  for (int i = 0; i < 100; ++i) p.points.push_back({static_cast<float>(i), 2.0f * i});
  return p;
}

// Takes a copy, as sorting would disturb the caller's order. The position is rounded down with no
// interpolation: for 10,000 values, 0.99 gives 9899.01, so the value at index 9899.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

struct Latency {
  double p50 = 0, p99 = 0;
  int lost = 0;
};

// Sends the packets at the rate through `send`, while another thread takes them with `take`.
template <class Send, class Take>
Latency paced(Send send, Take take) {
  // One slot more than there are packets, since a packet's sequence is its index and starts at 1;
  // slot 0 stays unused.
  std::vector<Clock::time_point> sent(kPackets + 1);
  std::vector<double> latency_ms;
  latency_ms.reserve(kPackets);
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    std::uint64_t last = 0;
    // Polls without sleeping, so no wake-up delay enters the latency. Once `done` is set, the
    // first empty take ends the loop, so lost packets cannot keep it waiting.
    while (!done || last < kPackets) {
      const auto bytes = take();
      if (!bytes) {
        if (done) break;
        continue;
      }
      // Read before decoding, so the decoder's own time is not part of the latency.
      const auto now = Clock::now();
      const auto packet = ink_live::decode_packet(*bytes);
      // Duplicates and packets overtaken by a newer one are passed over. If 6 arrives after 7 it
      // is skipped, and it shows up in the count of packets not seen.
      if (!packet || packet->sequence <= last) continue;
      last = packet->sequence;
      latency_ms.push_back(std::chrono::duration<double, std::milli>(now - sent[last]).count());
    }
  });
  const auto start = Clock::now();
  for (int i = 1; i <= kPackets; ++i) {
    // Each time is computed from the common start, so a late packet does not push back those after
    // it: packet 120 is due at exactly 1 s. The product reaches 10,000,000,000, which needs the
    // 64-bit constant.
    std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / kRate));
    const auto bytes = *ink_live::encode_packet(stroke_packet(static_cast<std::uint64_t>(i)));
    // Stamped after encoding and before the send: encoding is not counted, and the time is already
    // in place when the receiver looks it up.
    sent[static_cast<std::size_t>(i)] = Clock::now();
    send(bytes);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last packets in flight
  done = true;
  // latency_ms belongs to the receiver thread until this join; the figures are computed
  // afterwards.
  receiver.join();
  return {percentile(latency_ms, 0.5), percentile(latency_ms, 0.99),
          kPackets - static_cast<int>(latency_ms.size())};
}

// Both members join the same class, so the relay passes the sender's packets to the receiver.
// Sends run on the calling thread, takes on the one that paced starts.
Latency relay_latency(testing_support::LocalService& service) {
  auto sender = confirmed(service.relay_ticket("bench-latency", "sender"));
  auto receiver = confirmed(service.relay_ticket("bench-latency", "receiver"));
  return paced(
      [&](const std::vector<std::uint8_t>& bytes) {
        if (!sender->send(MessageKind::LiveInk, bytes)) throw std::runtime_error("send refused");
      },
      [&]() -> std::optional<std::vector<std::uint8_t>> {
        auto m = receiver->take(MessageKind::LiveInk);
        if (!m) return std::nullopt;
        return std::move(m->payload);
      });
}

Latency bare_latency() {
  const int a = ::socket(AF_INET, SOCK_DGRAM, 0);
  // Non-blocking, so that an empty socket returns at once and the receiving loop can notice the
  // end of the run.
  const int b = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free one; getsockname writes it back into the same address,
  // which the sending socket then connects to.
  socklen_t n = sizeof at;
  ::bind(b, reinterpret_cast<sockaddr*>(&at), sizeof at);
  ::getsockname(b, reinterpret_cast<sockaddr*>(&at), &n);
  ::connect(a, reinterpret_cast<sockaddr*>(&at), sizeof at);
  // Larger than a 910-byte packet, so a datagram is never cut short. It is reused for each
  // receive, and what was read is copied out.
  std::vector<std::uint8_t> buffer(1201);
  const Latency out = paced(
      [&](const std::vector<std::uint8_t>& bytes) { ::send(a, bytes.data(), bytes.size(), 0); },
      [&]() -> std::optional<std::vector<std::uint8_t>> {
        const ssize_t got = ::recv(b, buffer.data(), buffer.size(), 0);
        if (got <= 0) return std::nullopt;
        return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got);
      });
  ::close(a);
  ::close(b);
  return out;
}

struct Throughput {
  double forwarded_per_s = 0;
  double delivered_per_s = 0;
};

// One thread plays all 30 members in turn. What the relay forwarded comes from the service's own
// counter; what was delivered is counted here as the members take it.
Throughput relay_throughput(testing_support::LocalService& service) {
  std::vector<std::shared_ptr<transport::relay::RelayTransport>> members;
  for (int i = 0; i < kSenders; ++i)
    members.push_back(
        confirmed(service.relay_ticket("bench-class", "member-" + std::to_string(i))));
  const std::vector<std::uint8_t> payload(200, 7);
  // The counter already includes the latency run on the same service, so the difference is used.
  // It is read after the members are confirmed, just before the clock starts.
  const auto before = service.relay_stats()["forwarded"].get<std::uint64_t>();
  std::uint64_t delivered = 0;
  const auto start = Clock::now();
  const auto until = start + std::chrono::seconds(3);
  // The clock is checked once a round, in which 120 packets are offered, up to 3,480 forwards. A
  // round under way is finished first.
  while (Clock::now() < until) {
    for (auto& member : members) {
      // A few packets each turn, then drain what the others sent this one.
      for (int k = 0; k < 4; ++k) (void)member->send(MessageKind::RealtimeEvents, payload);
      while (member->take(MessageKind::RealtimeEvents)) ++delivered;
    }
  }
  // The rates use the time really taken, which runs past three seconds by the rest of the last
  // round.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto forwarded = service.relay_stats()["forwarded"].get<std::uint64_t>() - before;
  return {static_cast<double>(forwarded) / seconds, static_cast<double>(delivered) / seconds};
}

}  // namespace

// The latency runs come before the throughput run, so the paced packets do not compete with its
// flood. A failure anywhere gives exit status 1.
int main() {
  try {
    testing_support::LocalService service({"--relay-port", "0"});
    std::printf("live ink over the relay: %d packets of 910 bytes at %d/s (about %d s)\n", kPackets,
                kRate, kPackets / kRate);
    const Latency relay = relay_latency(service);
    const Latency bare = bare_latency();
    std::printf("%-24s %10s %10s %8s\n", "path", "p50 ms", "p99 ms", "not seen");
    std::printf("%-24s %10.3f %10.3f %8d\n", "relay", relay.p50, relay.p99, relay.lost);
    std::printf("%-24s %10.3f %10.3f %8d\n", "bare loopback UDP", bare.p50, bare.p99, bare.lost);
    const Throughput t = relay_throughput(service);
    std::printf("relay with %d senders in one class: %.0f packets forwarded/s, %.0f delivered/s\n",
                kSenders, t.forwarded_per_s, t.delivered_per_s);
    bench::print_goal("live_ink_p99_ms", relay.p99, 5, true);
    bench::print_goal("relay_packets_per_s", t.forwarded_per_s, 50'000, false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "live_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
