// 1,000 sequential GETs of "v1/account" against the local classroom service, with the client's
// connection reuse on and off. The service numbers its TCP connections; the client should need
// one for all requests.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "core/control/account.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "goal.hpp"

extern char** environ;

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 5;

struct Service {
  pid_t pid = -1;
  int port = 0;
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

std::string service_path() {
  if (const char* path = std::getenv("PELU_LOCAL_SERVICE")) return path;
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tools/local-service/local-classroom-service")
      .string();
}

Service start_service() {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string path = service_path();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--port"),
                  const_cast<char*>("0"), nullptr};
  Service service;
  if (posix_spawn(&service.pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
    throw std::runtime_error("cannot start " + path);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line.empty()) throw std::runtime_error("the local classroom service did not start: " + path);
  service.port = std::stoi(line);
  return service;
}

Service* service = nullptr;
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

// The service's test controls, reached without the executor (they live outside "v1/").
control::Json control_call(const std::string& method, const std::string& path) {
  static control::HttpAgent agent(control::HttpAgent::Settings{});
  auto answer = agent.send({method, service->address() + path, {}, std::nullopt}, 64 << 20);
  if (!answer) throw std::runtime_error("control call failed: " + path);
  return answer->body.empty() ? control::Json() : control::Json::parse(answer->body);
}

std::size_t connections_used() {
  std::set<std::uint64_t> connections;
  for (const auto& r : control_call("GET", "_control/requests"))
    if (r["path"] == "/v1/account") connections.insert(r["connection"].get<std::uint64_t>());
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
  Service running = start_service();
  service = &running;
  int status = 0;
  try {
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
      control_call("POST", "_control/reset");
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
  kill(running.pid, SIGTERM);
  waitpid(running.pid, nullptr, 0);
  return status;
}
