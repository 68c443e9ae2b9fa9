// Start-up of the desktop client: a cold start to the main window's first frame (offscreen), and
// the hand-off of a class link from a second start to the running copy (this program plays the
// running copy). The peers are the bare cost of starting a process that does nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/native/wexa.h"
#include "goal.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelu-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

const std::string& runtime_dir() {
  static const std::string dir = temp_dir();
  return dir;
}
const std::string& data_dir() {
  static const std::string dir = temp_dir();
  return dir;
}

// Milliseconds from spawning the program until `until` appears on its standard error (or it
// ends, with an empty `until`).
double timed_run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& until, const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_text = {"PATH=" + std::string(std::getenv("PATH")),
                                       "QT_QPA_PLATFORM=offscreen",
                                       "XDG_RUNTIME_DIR=" + runtime_dir(),
                                       "LOCALAPPDATA=" + data_dir(), "HOME=" + data_dir(),
                                       "WEXA_BENCH_FIRST_FRAME=1"};
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp, argv;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  argv.push_back(path.data());
  std::vector<std::string> args = arguments;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  if (spawned != 0) {
    close(err[0]);
    return -1;
  }
  std::string text;
  double at = -1;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (!until.empty() && at < 0 && text.find(until) != std::string::npos)
      at = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (until.empty()) at = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return at;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<double> first_frames, product_frames, handoffs, bare_starts;

void BM_FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = timed_run(PELUCLASS_PATH, {"--studio"}, "FIRST_FRAME");
    first_frames.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The product window's root as the main window's content. An option keeps the start from
// handing over to this process's instance; the service address is a closed local port, so the
// start-up connection fails at once rather than waiting on the network while the program quits.
void BM_ProductFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = timed_run(PELUCLASS_PATH, {"--bench"}, "FIRST_FRAME",
                                {"WEXA_CLASSROOM_URL=http://127.0.0.1:9/"});
    product_frames.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_ProductFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_DeepLinkHandOff(benchmark::State& state) {
  char buffer[2048];
  for (auto _ : state) {
    // The second start has stored its link in this process by the time it ends.
    const double ms = timed_run(PELUCLASS_PATH, {"peluclass://join?class=bench"}, "");
    if (wexa_take_deep_link(buffer, sizeof buffer) <= 0) state.SkipWithError("link not handed over");
    (void)wexa_tray_take_request();
    handoffs.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_DeepLinkHandOff)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BareProcessPeer(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = timed_run("/bin/true", {}, "");
    bare_starts.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_BareProcessPeer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("XDG_RUNTIME_DIR", runtime_dir().c_str(), 1);
  if (wexa_single_instance(nullptr) != 1) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!first_frames.empty()) bench::print_goal("app_first_frame_ms", median(first_frames), 400, true);
  if (!product_frames.empty())
    bench::print_goal("product_first_frame_ms", median(product_frames), 400, true);
  if (!handoffs.empty()) bench::print_goal("deep_link_handoff_ms", median(handoffs), 50, true);
  std::error_code ec;
  std::filesystem::remove_all(runtime_dir(), ec);
  std::filesystem::remove_all(data_dir(), ec);
  return 0;
}
