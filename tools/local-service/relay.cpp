#include "relay.hpp"
#include "crypto/crypto.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <set>
#include <unordered_map>
#include <vector>

namespace local_service {
namespace {

constexpr std::size_t kPrefix = 16;
constexpr std::size_t kTicketBytes = 74;
constexpr std::size_t kMaxDatagram = 1200;
constexpr std::uint64_t kWindow = 1024;

using crypto::random_bytes;

// The first 16 bytes of HMAC-SHA256 over the parts.
std::array<unsigned char, 16> tag16(
    const std::string& key,
    std::initializer_list<std::pair<const unsigned char*, std::size_t>> parts) {
  std::vector<unsigned char> joined;
  for (const auto& [data, size] : parts) joined.insert(joined.end(), data, data + size);
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), joined.data(), joined.size(), full,
       &length);
  std::array<unsigned char, 16> out{};
  std::memcpy(out.data(), full, out.size());
  return out;
}

std::uint64_t read_u64(const unsigned char* at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | at[i];
  return v;
}

struct Address {
  sockaddr_in addr{};
  bool operator==(const Address& o) const {
    return addr.sin_port == o.addr.sin_port && addr.sin_addr.s_addr == o.addr.sin_addr.s_addr;
  }
  std::uint64_t key() const { return (std::uint64_t{addr.sin_addr.s_addr} << 16) | addr.sin_port; }
};

// Datagrams per second: a member may send a class's live traffic, counted once its packet's tag
// and sequence have passed, so that datagrams forged with its address cost it nothing; any
// source that is no member's address, a few datagrams, dropped before any lookup or tag, so that
// a flood from many ports costs the members little.
constexpr std::uint32_t kMemberPacketsPerSecond = 4000;
constexpr std::uint32_t kStrangerPacketsPerSecond = 32;
constexpr std::size_t kBatch = 64;
// A member's address is answered at most this often: a flood of its copied hellos from its
// own address gets a trickle of confirmations, which still keep it confirmed.
constexpr std::chrono::milliseconds kConfirmEvery{100};
// A member whose address has been silent this long (its client says hello every 3 s) may have
// a new socket: a hello from elsewhere is answered then, and the member moves once a fresh
// packet under its key arrives from there.
constexpr std::chrono::seconds kQuietBeforeMove{4};

using Clock = std::chrono::steady_clock;

struct Member {
  std::string class_session;
  std::string sender;
  std::string ticket;
  std::string key;
  // Where its packets go: the address of its first hello, moved only by a packet under its key.
  std::optional<Address> confirmed;
  std::uint64_t highest = 0;  // replay window of the packets it sent
  std::array<std::uint64_t, kWindow / 64> seen{};
  std::uint64_t out_sequence = 0;  // of the packets forwarded to it
  Clock::time_point heard{};       // last hello or fresh packet from its address
  Clock::time_point last_confirm{};
  Clock::time_point second{};  // start of the second its packets are counted in
  std::uint32_t packets = 0;

  // Counts a fresh packet against its share of the second; false past it.
  bool within_limit(Clock::time_point now) {
    if (now - second >= std::chrono::seconds(1)) {
      second = now;
      packets = 0;
    }
    return ++packets <= kMemberPacketsPerSecond;
  }

  bool accept(std::uint64_t s) {
    const auto bit = [&](std::uint64_t v) -> std::uint64_t& { return seen[(v % kWindow) / 64]; };
    const auto mask = [](std::uint64_t v) { return std::uint64_t{1} << (v % 64); };
    if (s == 0) return false;
    if (s > highest) {
      if (s - highest < kWindow) {
        for (std::uint64_t i = highest + 1; i <= s; ++i) bit(i) &= ~mask(i);
      } else {
        seen.fill(0);
      }
      highest = s;
      bit(s) |= mask(s);
      return true;
    }
    if (highest - s >= kWindow || (bit(s) & mask(s)) != 0) return false;
    bit(s) |= mask(s);
    return true;
  }
};

}  // namespace

struct EventRelay::Impl {
  using SendTo = std::function<void(const Address&, std::vector<unsigned char>)>;
  // One datagram, with the mutex held.
  void handle(const unsigned char* d, std::size_t size, const Address& from, Clock::time_point now,
              const SendTo& send_to);

  std::mutex mutex;
  std::map<std::string, Member> members;                                 // ticket prefix -> member
  std::list<std::string> order;                                          // prefixes, oldest first
  std::map<std::pair<std::string, std::string>, std::string> by_sender;  // (class, sender)
  std::map<std::string, std::set<std::string>> classes;                  // class -> prefixes
  std::deque<std::pair<Address, std::vector<unsigned char>>> backlog;
  std::unordered_map<std::uint64_t, std::size_t> member_addresses;  // -> members bound there
  std::unordered_map<std::uint64_t, std::uint32_t> source_packets;  // in the current second
  Clock::time_point second_start{};
  std::uint64_t forwarded = 0, confirmed = 0, bad_tag = 0, unknown_ticket = 0, unconfirmed = 0,
                replayed = 0, malformed = 0, backlog_dropped = 0, rebound = 0, hello_refused = 0,
                source_limited = 0;

  void bind(Member& member, const Address& to) {
    if (member.confirmed) unbind(member);
    member.confirmed = to;
    ++member_addresses[to.key()];
  }
  void unbind(Member& member) {
    if (!member.confirmed) return;
    const auto found = member_addresses.find(member.confirmed->key());
    if (found != member_addresses.end() && --found->second == 0) member_addresses.erase(found);
    member.confirmed.reset();
  }
  // Whether this datagram from `from` is within its source's share of this second: a member's
  // address is counted per member, after the tag (handle).
  bool within_limit(const Address& from, Clock::time_point now) {
    if (member_addresses.contains(from.key())) return true;
    if (now - second_start >= std::chrono::seconds(1)) {
      source_packets.clear();
      second_start = now;
    }
    return ++source_packets[from.key()] <= kStrangerPacketsPerSecond;
  }

  void forget(const std::string& prefix) {
    const auto found = members.find(prefix);
    if (found == members.end()) return;
    unbind(found->second);
    classes[found->second.class_session].erase(prefix);
    if (classes[found->second.class_session].empty()) classes.erase(found->second.class_session);
    by_sender.erase({found->second.class_session, found->second.sender});
    members.erase(found);
    order.remove(prefix);
  }
};

std::unique_ptr<EventRelay> EventRelay::start(int port) {
  std::unique_ptr<EventRelay> relay(new EventRelay());
  relay->impl_ = std::make_unique<Impl>();
  relay->fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (relay->fd_ < 0) return nullptr;
  // A deep receive queue rides out the moments the relay thread is not running under a flood;
  // beyond the system's limit only with the right to (as root), else as deep as allowed.
  const int deep = 32 << 20, size = 4 << 20;
  if (::setsockopt(relay->fd_, SOL_SOCKET, SO_RCVBUFFORCE, &deep, sizeof deep) != 0)
    ::setsockopt(relay->fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  ::setsockopt(relay->fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  if (::bind(relay->fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(relay->fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    ::close(relay->fd_);
    relay->fd_ = -1;
    return nullptr;
  }
  relay->port_ = ntohs(local.sin_port);
  relay->thread_ = std::thread([r = relay.get()] { r->run(); });
  return relay;
}

EventRelay::~EventRelay() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::optional<RelayGrant> EventRelay::issue(const std::string& class_session,
                                            const std::string& sender) {
  if (sender.empty() || sender.size() > 255) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  if (const auto old = impl_->by_sender.find({class_session, sender});
      old != impl_->by_sender.end())
    impl_->forget(std::string(old->second));
  if (impl_->classes[class_session].size() >= kSendersPerClass) return std::nullopt;
  while (impl_->members.size() >= kTickets) impl_->forget(std::string(impl_->order.front()));
  Member member;
  member.class_session = class_session;
  member.sender = sender;
  member.ticket = random_bytes(kTicketBytes);
  member.key = random_bytes(32);
  const std::string prefix = member.ticket.substr(0, kPrefix);
  RelayGrant grant{"127.0.0.1:" + std::to_string(port_), crypto::base64(member.ticket),
                   crypto::base64(member.key)};
  impl_->classes[class_session].insert(prefix);
  impl_->by_sender[{class_session, sender}] = prefix;
  impl_->order.push_back(prefix);
  impl_->members.emplace(prefix, std::move(member));
  return grant;
}

Json EventRelay::stats() {
  std::lock_guard lock(impl_->mutex);
  return Json{{"forwarded", impl_->forwarded},
              {"confirmed", impl_->confirmed},
              {"badTag", impl_->bad_tag},
              {"unknownTicket", impl_->unknown_ticket},
              {"unconfirmed", impl_->unconfirmed},
              {"replayed", impl_->replayed},
              {"malformed", impl_->malformed},
              {"backlogDropped", impl_->backlog_dropped},
              {"rebound", impl_->rebound},
              {"helloRefused", impl_->hello_refused},
              {"sourceLimited", impl_->source_limited}};
}

void EventRelay::reset() {
  std::lock_guard lock(impl_->mutex);
  Impl& s = *impl_;
  s.members.clear();
  s.order.clear();
  s.by_sender.clear();
  s.classes.clear();
  s.backlog.clear();
  s.member_addresses.clear();
  s.source_packets.clear();
  s.forwarded = s.confirmed = s.bad_tag = s.unknown_ticket = s.unconfirmed = s.replayed =
      s.malformed = s.backlog_dropped = s.rebound = s.hello_refused = s.source_limited = 0;
}

void EventRelay::run() {
  // Under a flood the kernel drops what arrives while this thread waits for a core: ahead of
  // the HTTP threads where the system allows it (as root), else at the usual priority.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10);
  std::vector<std::array<unsigned char, kMaxDatagram + 1>> buffers(kBatch);
  std::array<Address, kBatch> sources;
  std::array<iovec, kBatch> vectors{};
  std::array<mmsghdr, kBatch> messages{};
  Impl& s = *impl_;
  const Impl::SendTo send_to = [&](const Address& to, std::vector<unsigned char> datagram) {
    if (s.backlog.empty() &&
        ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&to.addr), sizeof to.addr) >= 0)
      return;
    if (s.backlog.size() >= kBacklog) {
      ++s.backlog_dropped;
      return;
    }
    s.backlog.emplace_back(to, std::move(datagram));
  };
  while (!stop_) {
    bool waiting;
    {
      std::lock_guard lock(s.mutex);
      while (!s.backlog.empty()) {
        auto& [to, datagram] = s.backlog.front();
        if (::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&to.addr), sizeof to.addr) < 0)
          break;
        s.backlog.pop_front();
      }
      waiting = !s.backlog.empty();
    }
    pollfd p{fd_, static_cast<short>(POLLIN | (waiting ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0) continue;
    for (int batches = 0; batches < 16; ++batches) {
      for (std::size_t i = 0; i < kBatch; ++i) {
        vectors[i] = {buffers[i].data(), buffers[i].size()};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &sources[i].addr;
        messages[i].msg_hdr.msg_namelen = sizeof sources[i].addr;
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
      }
      const int got = ::recvmmsg(fd_, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
      if (got <= 0) break;
      const auto now = Clock::now();
      std::lock_guard lock(s.mutex);
      for (int i = 0; i < got; ++i) {
        const Address& from = sources[static_cast<std::size_t>(i)];
        if (!s.within_limit(from, now)) {
          ++s.source_limited;
          continue;
        }
        s.handle(buffers[static_cast<std::size_t>(i)].data(),
                 messages[static_cast<std::size_t>(i)].msg_len, from, now, send_to);
      }
      if (got < static_cast<int>(kBatch)) break;
    }
  }
}

void EventRelay::Impl::handle(const unsigned char* d, std::size_t size, const Address& from,
                              Clock::time_point now, const SendTo& send_to) {
  Impl& s = *this;
  if (size < 5 + kPrefix || size > kMaxDatagram || std::memcmp(d, "PCR1", 4) != 0) {
    ++s.malformed;
    return;
  }
  const std::string prefix(reinterpret_cast<const char*>(d + 5), kPrefix);
  const auto found = s.members.find(prefix);
  if (found == s.members.end()) {
    ++s.unknown_ticket;
    return;
  }
  Member& member = found->second;
  if (d[4] == 1) {
    if (size - 5 != member.ticket.size() ||
        CRYPTO_memcmp(d + 5, member.ticket.data(), member.ticket.size()) != 0) {
      ++s.unknown_ticket;
      return;
    }
    // The ticket travels in the clear, so a hello proves nothing about its sender: it binds a
    // member that has no address yet and keeps the one it has. A copy from elsewhere gets no
    // answer while the member's address is heard from; once it has gone quiet, the answer lets
    // a member on a new socket send, and its first fresh packet under the key moves it.
    if (member.confirmed && !(*member.confirmed == from)) {
      if (now - member.heard < kQuietBeforeMove || now - member.last_confirm < kConfirmEvery) {
        ++s.hello_refused;
        return;
      }
    } else {
      if (!member.confirmed) s.bind(member, from);
      member.heard = now;
      if (member.last_confirm != Clock::time_point{} && now - member.last_confirm < kConfirmEvery)
        return;
    }
    member.last_confirm = now;
    ++s.confirmed;
    std::vector<unsigned char> confirm(d, d + 21);
    confirm[4] = 2;
    send_to(from, std::move(confirm));
    return;
  }
  if (d[4] != 3 || size < 47) {
    ++s.malformed;
    return;
  }
  if (!member.confirmed) {
    ++s.unconfirmed;
    return;
  }
  const auto tag = tag16(member.key, {{d, 5}, {d + 5, 24}, {d + 45, size - 45}});
  if (CRYPTO_memcmp(tag.data(), d + 29, 16) != 0) {
    ++s.bad_tag;
    return;
  }
  const unsigned char stream = d[45];
  if (stream < 3 || stream > 7 || size - 46 > 1024) {
    ++s.malformed;
    return;
  }
  if (!member.accept(read_u64(d + 21))) {
    ++s.replayed;
    return;
  }
  if (!member.within_limit(now)) {
    ++s.source_limited;
    return;
  }
  member.heard = now;
  // A fresh packet under the member's key from a new address: the member moved there.
  if (!(*member.confirmed == from)) {
    s.bind(member, from);
    ++s.rebound;
  }
  const std::string& sender = member.sender;
  for (const std::string& other_prefix : s.classes[member.class_session]) {
    if (other_prefix == prefix) continue;
    Member& to = s.members.at(other_prefix);
    if (!to.confirmed) continue;
    std::vector<unsigned char> out(31 + sender.size() + (size - 46));
    std::memcpy(out.data(), "PCR1", 4);
    out[4] = 4;
    const std::uint64_t sequence = ++to.out_sequence;
    for (int i = 0; i < 8; ++i)
      out[21 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(sequence >> (56 - 8 * i));
    out[29] = static_cast<unsigned char>(sender.size());
    std::memcpy(out.data() + 30, sender.data(), sender.size());
    out[30 + sender.size()] = stream;
    std::memcpy(out.data() + 31 + sender.size(), d + 46, size - 46);
    const auto out_tag = tag16(to.key, {{out.data(), 5}, {out.data() + 21, out.size() - 21}});
    std::memcpy(out.data() + 5, out_tag.data(), 16);
    ++s.forwarded;
    send_to(*to.confirmed, std::move(out));
  }
}

}  // namespace local_service
