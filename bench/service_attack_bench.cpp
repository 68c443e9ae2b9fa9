// The local classroom service under attack on 127.0.0.1, bounded in time: keep-alive load at 1,
// 64, 512 and 2000 connections (against nginx from Debian in the same run, when it is installed), a
// normal GET's latency while slow clients trickle heads and store bodies (of unknown recordings,
// and of registered ones, capped), the service's peak memory over the run and over many
// diagnostics uploads at once, and the event relay's legitimate pair while many ports flood it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/base64.hpp"
#include "core/media_diagnostics/sending/upload.hpp"
#include "core/transport/relay/packet.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "raw_http.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A non-blocking socket of `type` connected (or connecting) to 127.0.0.1:port.
int connect_local(int port, int type) {
  const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return fd;
}

struct Load {
  double requests_per_second = 0;
  std::size_t errors = 0;            // connections that ended or failed with a request unanswered
  std::size_t timeouts = 0;          // requests answered after kTimeout, or still unanswered then
  std::vector<double> latencies_ms;  // of the answered requests
};

// What a client of the goal waits at most for an answer.
constexpr auto kTimeout = std::chrono::seconds(5);

double p99_ms(std::vector<double> latencies) {
  if (latencies.empty()) return 0;
  std::sort(latencies.begin(), latencies.end());
  return latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}

// `connections` keep-alive clients, one request in flight each, for `time`, on one epoll loop.
Load keep_alive_loop(int port, const std::string& request, int connections,
                     std::chrono::milliseconds time) {
  struct Client {
    int fd = -1;
    std::string in;
    bool waiting = false;
    Clock::time_point sent{};
  };
  const int ep = ::epoll_create1(0);
  std::vector<Client> clients(static_cast<std::size_t>(connections));
  const auto open = [&](std::size_t i) {
    clients[i] = Client{connect_local(port, SOCK_STREAM), {}, false};
    epoll_event e{EPOLLIN | EPOLLOUT, {.u64 = i}};
    ::epoll_ctl(ep, EPOLL_CTL_ADD, clients[i].fd, &e);
  };
  for (std::size_t i = 0; i < clients.size(); ++i) open(i);
  std::size_t answered = 0, errors = 0, timeouts = 0;
  std::vector<double> latencies;
  const auto start = Clock::now();
  const auto end = start + time;
  std::vector<epoll_event> events(1024);
  char buffer[65536];
  while (Clock::now() < end) {
    const int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), 50);
    for (int k = 0; k < n; ++k) {
      const std::size_t i = events[static_cast<std::size_t>(k)].data.u64;
      Client& c = clients[i];
      const auto fail = [&] {
        ++errors;
        ::close(c.fd);
        open(i);
      };
      if (!c.waiting && (events[static_cast<std::size_t>(k)].events & EPOLLOUT)) {
        if (::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
          fail();
          continue;
        }
        c.waiting = true;
        c.sent = Clock::now();
        epoll_event e{EPOLLIN, {.u64 = i}};
        ::epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
        continue;
      }
      const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        fail();
        continue;
      }
      c.in.append(buffer, static_cast<std::size_t>(got));
      const auto head_end = c.in.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      const std::string length =
          testing_support::header_of(c.in.substr(0, head_end + 4), "Content-Length");
      const std::size_t total = head_end + 4 + (length.empty() ? 0 : std::stoull(length));
      if (c.in.size() < total) continue;
      ++answered;
      const std::chrono::duration<double, std::milli> took = Clock::now() - c.sent;
      latencies.push_back(took.count());
      if (took > kTimeout) ++timeouts;
      c.in.erase(0, total);
      c.waiting = false;
      epoll_event e{EPOLLOUT, {.u64 = i}};
      ::epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
    }
  }
  const auto stopped = Clock::now();
  const std::chrono::duration<double> elapsed = stopped - start;
  for (auto& c : clients) {
    if (c.waiting && stopped - c.sent > kTimeout) ++timeouts;
    ::close(c.fd);  // a request still in flight is no error
  }
  ::close(ep);
  return {static_cast<double>(answered) / elapsed.count(), errors, timeouts, std::move(latencies)};
}

// The same load from four client threads (fewer for fewer connections), so that the client is
// not what limits the figure.
Load keep_alive_load(int port, const std::string& request, int connections,
                     std::chrono::milliseconds time) {
  const int kThreads = std::min(4, connections);
  std::vector<Load> loads(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      loads[static_cast<std::size_t>(t)] = keep_alive_loop(
          port, request, connections / kThreads + (t < connections % kThreads), time);
    });
  for (auto& thread : threads) thread.join();
  Load total;
  for (const auto& load : loads) {
    total.requests_per_second += load.requests_per_second;
    total.errors += load.errors;
    total.timeouts += load.timeouts;
    total.latencies_ms.insert(total.latencies_ms.end(), load.latencies_ms.begin(),
                              load.latencies_ms.end());
  }
  return total;
}

// nginx from Debian on a free loopback port, serving one small file with keep-alive.
class Nginx {
 public:
  static std::optional<Nginx> start() {
    if (!std::filesystem::exists("/usr/sbin/nginx")) return std::nullopt;
    Nginx nginx;
    nginx.folder_ = std::filesystem::temp_directory_path() /
                    ("service-attack-nginx-" + std::to_string(::getpid()));
    std::filesystem::create_directories(nginx.folder_ / "www");
    std::ofstream(nginx.folder_ / "www" / "config") << R"({"method":"browser"})";
    nginx.port_ = 20000 + ::getpid() % 20000;
    std::ofstream(nginx.folder_ / "nginx.conf")
        << "daemon off; master_process off; pid " << (nginx.folder_ / "pid").string()
        << "; error_log " << (nginx.folder_ / "error.log").string()
        << "; events { worker_connections 4096; } http { access_log off; keepalive_requests "
           "1000000;"
           " client_body_temp_path "
        << (nginx.folder_ / "body").string() << "; server { listen 127.0.0.1:" << nginx.port_
        << "; root " << (nginx.folder_ / "www").string() << "; } }\n";
    nginx.pid_ = ::fork();
    if (nginx.pid_ == 0) {
      const std::string conf = (nginx.folder_ / "nginx.conf").string();
      ::execl("/usr/sbin/nginx", "nginx", "-c", conf.c_str(), "-p", nginx.folder_.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(20ms);
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<std::uint16_t>(nginx.port_));
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
      ::close(fd);
      if (up) return nginx;
    }
    return std::nullopt;
  }
  Nginx(Nginx&& other) noexcept
      : folder_(std::move(other.folder_)),
        port_(other.port_),
        pid_(std::exchange(other.pid_, -1)) {}
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      std::filesystem::remove_all(folder_);
    }
  }
  int port() const { return port_; }

 private:
  Nginx() = default;
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

std::string get_request(int port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// A normal GET's p99 on fresh connections while slow clients trickle heads and store bodies
// (PUTs to `body_targets` in turn; unregistered recordings' parts when empty).
double slowloris_p99_ms(int port, int slow_heads, int slow_bodies,
                        const std::vector<std::string>& body_targets = {}) {
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    std::vector<int> fds;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (int i = 0; i < slow_heads; ++i) fds.push_back(connect_local(port, SOCK_STREAM));
    for (int i = 0; i < slow_bodies; ++i) {
      fds.push_back(connect_local(port, SOCK_STREAM));
    }
    std::this_thread::sleep_for(100ms);
    for (int i = slow_heads; i < slow_heads + slow_bodies; ++i) {
      const std::string target =
          body_targets.empty()
              ? "/store/recordings/r" + std::to_string(i) + "/1"
              : body_targets[static_cast<std::size_t>(i - slow_heads) % body_targets.size()];
      const std::string head =
          "PUT " + target + " HTTP/1.1\r\n" + host + "Content-Length: 8388608\r\n\r\n";
      ::send(fds[static_cast<std::size_t>(i)], head.data(), head.size(), MSG_NOSIGNAL);
    }
    while (!stop) {
      for (int fd : fds) ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
    for (int fd : fds) ::close(fd);
  });
  std::this_thread::sleep_for(500ms);
  std::vector<double> latencies;
  const std::string request =
      "GET /v1/auth/config HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nConnection: close\r\n\r\n";
  const auto until = Clock::now() + 8s;
  while (latencies.size() < 100 && Clock::now() < until) {
    const auto start = Clock::now();
    testing_support::RawConnection connection(port);
    connection.send(request);
    const bool answered = testing_support::status_of(connection.read_answer(10s)) == 200;
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    latencies.push_back(answered ? took.count() : 10'000.0);
  }
  stop = true;
  trickler.join();
  std::sort(latencies.begin(), latencies.end());
  return latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}

// The first part's address (path and query) of each of `count` recordings the teacher registers.
std::vector<std::string> registered_parts(testing_support::LocalService& service, int count) {
  const std::string token = service.dev_token("teacher");
  std::vector<std::string> targets;
  for (int i = 0; i < count; ++i) {
    const std::string body = testing_support::Json{
        {"recordingId", "slow-" + std::to_string(i)},
        {"bytes", 8388608},
        {"startedAt", nullptr},
        {"endedAt", nullptr}}.dump();
    testing_support::RawConnection connection(service.port());
    connection.send(
        "POST /v1/tenants/" + service.tenant() +
        "/sessions/c1/recordings HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
        "\r\nAuthorization: Bearer " + token +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body);
    const std::string answer = connection.read_answer(10s);
    const auto plan =
        testing_support::Json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
    if (!plan.is_object() || !plan["parts"].is_array() || plan["parts"].empty())
      throw std::runtime_error("recording registration refused");
    targets.push_back(plan["parts"][0]["url"].get<std::string>().substr(service.origin().size()));
  }
  return targets;
}

// The service's peak memory while 64 diagnostics uploads that each unpack to 16 MiB arrive at
// once, on a service of its own.
double diagnostics_upload_peak_mib() {
  testing_support::LocalService service(std::vector<std::string>{});
  const std::string token = service.dev_token("student");
  const std::string data =
      base::encode_base64(*media_diagnostics::gzip(std::string(16 * 1024 * 1024, 'x')));
  std::vector<std::thread> uploads;
  for (int i = 0; i < 64; ++i)
    uploads.emplace_back([&, i] {
      const std::string body = testing_support::Json{
          {"name", "media-" + std::to_string(i)},
          {"device", "d1"},
          {"data", data}}.dump();
      testing_support::RawConnection connection(service.port());
      connection.send("POST /v1/tenants/" + service.tenant() +
                      "/diagnostics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
                      "\r\nAuthorization: Bearer " + token + "\r\nIdempotency-Key: k" +
                      std::to_string(i) + "\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
      connection.read_answer(60s);
    });
  for (auto& upload : uploads) upload.join();
  return testing_support::peak_resident_mib(service.pid());
}

std::vector<std::uint8_t> bytes_of(const testing_support::Json& text) {
  auto decoded = base::decode_base64(text.get<std::string>());
  if (!decoded) throw std::runtime_error("bad relay field");
  return *decoded;
}

// The member's own 3,000 packets, one a millisecond from `from`, and how many of them reached
// `to` (counted until half a second after the last), with the time it took.
constexpr int kLegit = 3000;
std::pair<int, std::chrono::duration<double>> send_legit(int from, int to,
                                                         const std::array<std::uint8_t, 32>& key,
                                                         const std::vector<std::uint8_t>& ticket) {
  const std::vector<std::uint8_t> payload(100, 1);
  char sink[2048];
  int received = 0;
  const auto start = Clock::now();
  for (int s = 1; s <= kLegit; ++s) {
    const auto packet = transport::relay::encode_to_relay(
        key, std::span(ticket).first(16), static_cast<std::uint64_t>(s), 5, payload);
    ::send(from, packet.data(), packet.size(), 0);
    std::this_thread::sleep_for(1ms);
    while (::recv(to, sink, sizeof sink, 0) > 0) ++received;
  }
  const auto drain = Clock::now() + 500ms;
  while (Clock::now() < drain) {
    if (::recv(to, sink, sizeof sink, 0) > 0)
      ++received;
    else
      std::this_thread::sleep_for(1ms);
  }
  return {received, Clock::now() - start};
}

// The flood the relay's goal is about: half a million stranger datagrams a second. Unpaced, the
// flooders sent twice that on a quiet machine, a different attack from the one the goal names.
constexpr double kFloodPerSecond = 500'000;
constexpr int kFlooders = 4;
constexpr int kFloodBatch = 64;

// The legitimate pair's loss, in percent, while `ports` ports flood the relay at the goal's rate;
// the flood's rate as sent.
std::pair<double, double> relay_flood(testing_support::LocalService& service, int ports) {
  const auto a = service.relay_ticket("flood", "teacher");
  const auto b = service.relay_ticket("flood", "student");
  const auto ticket_a = bytes_of(a["ticket"]), key_a = bytes_of(a["key"]);
  const auto ticket_b = bytes_of(b["ticket"]);
  const int fa = connect_local(service.relay_port(), SOCK_DGRAM);
  const int fb = connect_local(service.relay_port(), SOCK_DGRAM);
  const auto hello_a = transport::relay::encode_hello(ticket_a);
  const auto hello_b = transport::relay::encode_hello(ticket_b);
  ::send(fa, hello_a.data(), hello_a.size(), 0);
  ::send(fb, hello_b.data(), hello_b.size(), 0);
  std::this_thread::sleep_for(200ms);
  char sink[2048];
  while (::recv(fa, sink, sizeof sink, 0) > 0 || ::recv(fb, sink, sizeof sink, 0) > 0) {
  }
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> flooded{0};
  std::vector<std::thread> flooders;
  for (int t = 0; t < kFlooders; ++t)
    flooders.emplace_back([&, t] {
      std::vector<int> fds;
      for (int i = t; i < ports; i += kFlooders)
        fds.push_back(connect_local(service.relay_port(), SOCK_DGRAM));
      // The member's own hello, copied: the costliest stranger datagram. Each flooder keeps to its
      // share of the rate by batches, sleeping until the next batch is due.
      const std::chrono::duration<double> per_datagram(kFlooders / kFloodPerSecond);
      const auto began = Clock::now();
      std::uint64_t sent = 0;
      std::uint64_t tried = 0;
      std::size_t next = 0;
      while (!stop) {
        for (int i = 0; i < kFloodBatch; ++i, ++tried, next = (next + 1) % fds.size())
          if (::send(fds[next], hello_a.data(), hello_a.size(), MSG_DONTWAIT) > 0) ++sent;
        std::this_thread::sleep_until(
            began + std::chrono::duration_cast<Clock::duration>(per_datagram * tried));
      }
      flooded += sent;
      for (int fd : fds) ::close(fd);
    });
  const std::array<std::uint8_t, 32> key = [&] {
    std::array<std::uint8_t, 32> k{};
    std::copy_n(key_a.begin(), 32, k.begin());
    return k;
  }();
  const auto [received, elapsed] = send_legit(fa, fb, key, ticket_a);
  stop = true;
  for (auto& f : flooders) f.join();
  ::close(fa);
  ::close(fb);
  return {100.0 * (kLegit - received) / kLegit, static_cast<double>(flooded) / elapsed.count()};
}

// The loss of a member's real packets, in percent, while two sockets bound to its own address
// (as a forger on its path would send) flood the relay with packets under its ticket prefix and
// a wrong key; the flood's rate.
std::pair<double, double> relay_spoofed_flood(testing_support::LocalService& service) {
  const auto a = service.relay_ticket("spoofed", "teacher");
  const auto b = service.relay_ticket("spoofed", "student");
  const auto ticket_a = bytes_of(a["ticket"]), key_a = bytes_of(a["key"]);
  const auto ticket_b = bytes_of(b["ticket"]);
  sockaddr_in relay{};
  relay.sin_family = AF_INET;
  relay.sin_port = htons(static_cast<std::uint16_t>(service.relay_port()));
  relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto shared_socket = [] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    return fd;
  };
  const int fa = shared_socket();
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fa, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t length = sizeof at;
  ::getsockname(fa, reinterpret_cast<sockaddr*>(&at), &length);
  ::connect(fa, reinterpret_cast<sockaddr*>(&relay), sizeof relay);
  const int fb = connect_local(service.relay_port(), SOCK_DGRAM);
  const auto hello_a = transport::relay::encode_hello(ticket_a);
  const auto hello_b = transport::relay::encode_hello(ticket_b);
  ::send(fa, hello_a.data(), hello_a.size(), 0);
  ::send(fb, hello_b.data(), hello_b.size(), 0);
  std::this_thread::sleep_for(200ms);
  char sink[2048];
  while (::recv(fa, sink, sizeof sink, 0) > 0 || ::recv(fb, sink, sizeof sink, 0) > 0) {
  }
  std::array<std::uint8_t, 32> key{};
  std::copy_n(key_a.begin(), 32, key.begin());
  std::array<std::uint8_t, 32> wrong = key;
  wrong[0] ^= 0xFF;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> flooded{0};
  std::vector<std::thread> forgers;
  for (int t = 0; t < 2; ++t)
    forgers.emplace_back([&, t] {
      const int fd = shared_socket();
      ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
      const std::vector<std::uint8_t> payload(100, 2);
      std::uint64_t sent = 0;
      for (std::uint64_t s = 1'000'000 * static_cast<std::uint64_t>(t + 1); !stop; ++s) {
        const auto forged =
            transport::relay::encode_to_relay(wrong, std::span(ticket_a).first(16), s, 5, payload);
        if (::sendto(fd, forged.data(), forged.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&relay), sizeof relay) > 0)
          ++sent;
      }
      flooded += sent;
      ::close(fd);
    });
  const auto [received, elapsed] = send_legit(fa, fb, key, ticket_a);
  stop = true;
  for (auto& f : forgers) f.join();
  ::close(fa);
  ::close(fb);
  return {100.0 * (kLegit - received) / kLegit, static_cast<double>(flooded) / elapsed.count()};
}

}  // namespace

int main() {
  try {
    testing_support::LocalService service({"--relay-port", "0"});
    const int port = service.port();
    const std::string ours = get_request(port, "/v1/auth/config");
    // The service and nginx at the same loads, one after the other, in the same run.
    auto nginx = Nginx::start();
    if (!nginx) std::printf("nginx is not installed: no peer figures\n");
    for (const auto& [connections, goal] :
         {std::pair{1, "service_vs_nginx_1conn"}, std::pair{64, "service_vs_nginx_64"},
          std::pair{512, "service_vs_nginx_512"}}) {
      const Load load = keep_alive_load(port, ours, connections, 3s);
      std::printf("service, %d keep-alive connections: %.0f requests/s, %zu errors, p99 %.2f ms\n",
                  connections, load.requests_per_second, load.errors, p99_ms(load.latencies_ms));
      if (!nginx) continue;
      const Load theirs =
          keep_alive_load(nginx->port(), get_request(nginx->port(), "/config"), connections, 3s);
      std::printf("nginx, %d keep-alive connections: %.0f requests/s, %zu errors, p99 %.2f ms\n",
                  connections, theirs.requests_per_second, theirs.errors,
                  p99_ms(theirs.latencies_ms));
      bench::print_goal(goal, load.requests_per_second / theirs.requests_per_second,
                        connections == 1 ? 0.8 : 0.5, false);
    }
    const Load ours_2000 = keep_alive_load(port, ours, 2000, 3s);
    std::printf("service, 2000 keep-alive connections: %.0f requests/s, %zu errors\n",
                ours_2000.requests_per_second, ours_2000.errors);
    if (nginx) {
      const Load theirs =
          keep_alive_load(nginx->port(), get_request(nginx->port(), "/config"), 2000, 3s);
      std::printf(
          "nginx, 2000 keep-alive connections: %.0f requests/s, %zu past %lld s, "
          "p99 %.2f ms\n",
          theirs.requests_per_second, theirs.timeouts, static_cast<long long>(kTimeout.count()),
          p99_ms(theirs.latencies_ms));
    }
    nginx.reset();
    bench::print_goal("service_2000_conn_errors", static_cast<double>(ours_2000.errors), 0, true);
    bench::print_goal("service_2000_conn_timeouts", static_cast<double>(ours_2000.timeouts), 0,
                      true);
    bench::print_goal("service_2000_conn_p99_ms", p99_ms(ours_2000.latencies_ms), 100, true);
    const double p99 = slowloris_p99_ms(port, 1000, 600);
    std::printf("normal GET p99 beside 1000 slow heads and 600 slow store bodies: %.1f ms\n", p99);
    bench::print_goal("service_slowloris_p99_ms", p99, 50, true);
    const double slow_parts_p99 = slowloris_p99_ms(port, 0, 600, registered_parts(service, 150));
    std::printf("normal GET p99 beside 600 slow part bodies of registered recordings: %.1f ms\n",
                slow_parts_p99);
    bench::print_goal("service_recording_slow_body_p99_ms", slow_parts_p99, 50, true);
    const double peak = testing_support::peak_resident_mib(service.pid());
    std::printf("service peak memory over the run: %.1f MiB\n", peak);
    bench::print_goal("service_attack_rss_mb", peak, 100, true);
    const double unpacking = diagnostics_upload_peak_mib();
    std::printf("service peak memory over 64 diagnostics uploads at once: %.1f MiB\n", unpacking);
    bench::print_goal("service_diagnostics_upload_rss_mb", unpacking, 100, true);
    const auto [loss, rate] = relay_flood(service, 1000);
    std::printf("relay: legitimate pair lost %.2f %% while 1000 ports sent %.0f datagrams/s\n",
                loss, rate);
    std::printf("relay counters: %s\n", service.relay_stats().dump().c_str());
    bench::print_goal("relay_flood_legit_loss_pct", loss, 1, true);
    const auto [spoofed_loss, spoofed_rate] = relay_spoofed_flood(service);
    std::printf("relay: a member lost %.2f %% while its own address carried %.0f forged/s\n",
                spoofed_loss, spoofed_rate);
    bench::print_goal("relay_spoofed_member_loss_pct", spoofed_loss, 1, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "service_attack_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
