// 1,000 sequential GETs of "v1/account" against the local classroom service, with the client's
// connection reuse on and off. The service numbers its TCP connections; the client should need
// one for all requests. Then the service under hostile load: a fresh request's latency while 64
// idle keep-alive connections are open, and the service's peak memory after eight parallel
// 256 MiB bodies have been refused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/control/account.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "raw_http.hpp"
#include "rounds.hpp"

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 9;

testing_support::LocalService* service = nullptr;
std::optional<control::ControlClient> reusing, fresh;

control::ControlClient signed_in(bool reuse) {
  control::ClientOptions options;
  options.agent.reuse_connections = reuse;
  auto client = control::ControlClient::create(service->address(), options);
  if (!client) throw std::runtime_error(client.error());
  if (auto login = control::dev_login(*client, "teacher"); !login)
    throw std::runtime_error(login.error());
  return *client;
}

void get_accounts(const control::ControlClient& client) {
  for (int i = 0; i < kRequests; ++i) {
    auto account = client.request<control::Account>("GET", "v1/account");
    if (!account) throw std::runtime_error(account.error());
  }
}

std::size_t connections_used() {
  std::set<std::uint64_t> connections;
  for (const auto& r : service->requests_to("/v1/account"))
    connections.insert(r["connection"].get<std::uint64_t>());
  return connections.size();
}

void BM_AccountGets(benchmark::State& state) {
  const auto& client = state.range(0) ? *reusing : *fresh;
  for (auto _ : state) get_accounts(client);
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.SetLabel(state.range(0) ? "reuse on" : "reuse off");
}
BENCHMARK(BM_AccountGets)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kIdleConnections = 64;
constexpr int kFreshRequests = 50;
constexpr int kRefusedBodies = 8;
constexpr std::size_t kRefusedBodyBytes = 256u * 1024 * 1024;
constexpr auto kAnswerTime = std::chrono::seconds(10);

std::string host_field(int port) {
  return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

std::string config_request(int port) {
  return "GET /v1/auth/config HTTP/1.1\r\n" + host_field(port) + "Connection: close\r\n\r\n";
}

// The median latency, in milliseconds, of a request on a new connection while
// kIdleConnections kept-alive connections sit idle after one answered request each.
double fresh_request_ms_beside_idle_connections(int port) {
  std::vector<std::unique_ptr<testing_support::RawConnection>> idle;
  for (int i = 0; i < kIdleConnections; ++i) {
    idle.push_back(std::make_unique<testing_support::RawConnection>(port));
    idle.back()->send("GET /v1/auth/config HTTP/1.1\r\n" + host_field(port) + "\r\n");
    if (testing_support::status_of(idle.back()->read_answer(kAnswerTime)) != 200)
      throw std::runtime_error("idle connection not answered");
  }
  std::vector<double> latencies;
  for (int i = 0; i < kFreshRequests; ++i) {
    const auto start = std::chrono::steady_clock::now();
    testing_support::RawConnection fresh(port);
    fresh.send(config_request(port));
    if (testing_support::status_of(fresh.read_answer(kAnswerTime)) != 200)
      throw std::runtime_error("fresh request not answered");
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    latencies.push_back(elapsed.count());
  }
  std::sort(latencies.begin(), latencies.end());
  return latencies[latencies.size() / 2];
}

// Sends one whole 256 MiB body to "/dev/login" (as far as the service takes it) and returns
// the answer's status.
int send_refused_body(int port) {
  testing_support::RawConnection connection(port);
  connection.send("POST /dev/login HTTP/1.1\r\n" + host_field(port) +
                  "Content-Type: application/json\r\n"
                  "Content-Length: " +
                  std::to_string(kRefusedBodyBytes) + "\r\n\r\n");
  const std::string chunk(1024 * 1024, ' ');
  for (std::size_t sent = 0; sent < kRefusedBodyBytes; sent += chunk.size())
    if (!connection.send(chunk)) break;  // the service closed after refusing
  return testing_support::status_of(connection.read_until_closed(kAnswerTime));
}

// The peak resident memory, in MiB, of a fresh service after kRefusedBodies parallel bodies
// of 256 MiB were refused.
double peak_mib_after_refused_bodies() {
  testing_support::LocalService own(std::vector<std::string>{});
  std::vector<int> statuses(kRefusedBodies);
  std::vector<std::thread> senders;
  for (int i = 0; i < kRefusedBodies; ++i)
    senders.emplace_back([&, i] { statuses[i] = send_refused_body(own.port()); });
  for (auto& sender : senders) sender.join();
  for (int status : statuses)
    if (status != 413) throw std::runtime_error("a 256 MiB body was not refused with 413");
  return testing_support::peak_resident_mib(own.pid());
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  try {
    testing_support::LocalService running(std::vector<std::string>{});
    service = &running;
    reusing = signed_in(true);
    fresh = signed_in(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The two settings take turns in each round, and the goal is the median over the rounds of
    // the time without reuse over the time with it in the same round: a change in the machine's
    // load between rounds cancels out.
    const auto times = bench::interleaved_seconds(
        kRounds, {[] { get_accounts(*reusing); }, [] { get_accounts(*fresh); }});
    std::vector<double> speedups;
    for (int round = 0; round < kRounds; ++round)
      speedups.push_back(times[1][round] / times[0][round]);
    service->reset();
    get_accounts(*reusing);
    const std::size_t connections = connections_used();
    std::printf(
        "requests per second (median of %d interleaved rounds): %.0f with reuse, %.0f without (%zu "
        "connections for %d GETs)\n",
        kRounds, kRequests / bench::median(times[0]), kRequests / bench::median(times[1]),
        connections, kRequests);
    bench::print_goal("request_reuse_speedup", bench::median(speedups), 3, false);
    bench::print_goal("request_connections", static_cast<double>(connections), 1, true);

    const double starved_ms = fresh_request_ms_beside_idle_connections(service->port());
    std::printf("fresh request beside %d idle keep-alive connections: %.2f ms (median of %d)\n",
                kIdleConnections, starved_ms, kFreshRequests);
    bench::print_goal("service_idle_starvation_ms", starved_ms, 50, true);
    const double peak_mib = peak_mib_after_refused_bodies();
    std::printf("service peak memory after %d parallel 256 MiB bodies were refused: %.1f MiB\n",
                kRefusedBodies, peak_mib);
    bench::print_goal("service_refused_body_rss_mb", peak_mib, 100, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "request_bench: %s\n", e.what());
    status = 1;
  }
  reusing.reset();
  fresh.reset();
  return status;
}
