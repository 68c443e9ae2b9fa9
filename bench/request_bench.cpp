// 1,000 sequential GETs of "v1/account" against the local classroom service, with the client's
// connection reuse on and off. The service numbers its TCP connections; the client should need
// one for all requests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/control/account.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "goal.hpp"
#include "local_service.hpp"

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 5;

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

double requests_per_second(const control::ControlClient& client) {
  const auto start = std::chrono::steady_clock::now();
  get_accounts(client);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return kRequests / elapsed.count();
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

    // Other work on the machine only ever slows a round down, so the fastest of several
    // interleaved rounds is the fairest figure for both settings.
    double with_reuse = 0, without_reuse = 0;
    std::size_t connections = 0;
    for (int round = 0; round < kRounds; ++round) {
      service->reset();
      with_reuse = std::max(with_reuse, requests_per_second(*reusing));
      connections = std::max(connections, connections_used());
      without_reuse = std::max(without_reuse, requests_per_second(*fresh));
    }
    std::printf(
        "requests per second (best of %d rounds): %.0f with reuse, %.0f without (%zu connections "
        "for %d GETs)\n",
        kRounds, with_reuse, without_reuse, connections, kRequests);
    bench::print_goal("request_reuse_speedup", with_reuse / without_reuse, 3, false);
    bench::print_goal("request_connections", static_cast<double>(connections), 1, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "request_bench: %s\n", e.what());
    status = 1;
  }
  reusing.reset();
  fresh.reset();
  return status;
}
