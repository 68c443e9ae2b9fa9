// Start-up of the desktop client: a cold start to the main window's first frame (offscreen), and
// the hand-off of a class link from a second start to the running copy (this program plays the
// running copy). The second start is the launcher, as a user or the desktop starts it; the
// client's own hand-off, which loads all of its libraries first, is shown beside it. The peers
// are the bare cost of starting a process that does nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "desktop/native/wexa.h"
#include "goal.hpp"
#include "spawn_timing.hpp"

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
                                       "LOCALAPPDATA=" + data_dir(),
                                       "HOME=" + data_dir(),
                                       "WEXA_BENCH_FIRST_FRAME=1"};
  for (const auto& extra : extra_env) {  // an entry of the same name replaces the default
    const auto name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_text, [&](const std::string& e) { return e.starts_with(name); });
    env_text.push_back(extra);
  }
  return bench::ms_until_mark(program, arguments, std::move(env_text), until);
}

// A run that failed (never printed its mark, or did not start) counts as endless, so its goal
// reads as missed.
void record(benchmark::State& state, std::vector<double>& into, double ms) {
  if (ms < 0) {
    state.SkipWithError("the run failed");
    into.push_back(std::numeric_limits<double>::infinity());
    return;
  }
  into.push_back(ms);
  state.SetIterationTime(ms / 1000);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<double> first_frames, product_frames, handoffs, client_handoffs, bare_starts;

void BM_FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    record(state, first_frames, timed_run(PELUCLASS_PATH, {"--studio"}, "FIRST_FRAME"));
  }
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The product window's root as the main window's content, started as a user starts it (no
// option) in a runtime folder of its own, so that it is the first copy there rather than handing
// over to this process; the service address is a closed local port, so the start-up connection
// fails at once rather than waiting on the network while the program quits.
const std::string& own_runtime_dir() {
  static const std::string dir = temp_dir();
  return dir;
}

void BM_ProductFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    record(state, product_frames,
           timed_run(
               PELUCLASS_PATH, {}, "FIRST_FRAME",
               {"WEXA_CLASSROOM_URL=http://127.0.0.1:9/", "XDG_RUNTIME_DIR=" + own_runtime_dir()}));
  }
}
BENCHMARK(BM_ProductFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void hand_off_rounds(benchmark::State& state, const char* program, std::vector<double>& into) {
  char buffer[2048];
  for (auto _ : state) {
    // The second start has stored its link in this process by the time it ends.
    double ms = timed_run(program, {"peluclass://join?class=bench"}, "");
    if (wexa_take_deep_link(buffer, sizeof buffer) <= 0) ms = -1;  // not handed over
    (void)wexa_tray_take_request();
    record(state, into, ms);
  }
}

void BM_DeepLinkHandOff(benchmark::State& state) {
  hand_off_rounds(state, PELUCLASS_PATH, handoffs);
}
BENCHMARK(BM_DeepLinkHandOff)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ClientHandOff(benchmark::State& state) {
  hand_off_rounds(state, PELUCLASS_CLIENT_PATH, client_handoffs);
}
BENCHMARK(BM_ClientHandOff)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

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
  if (!first_frames.empty())
    bench::print_goal("app_first_frame_ms", median(first_frames), 400, true);
  if (!product_frames.empty())
    bench::print_goal("product_first_frame_ms", median(product_frames), 400, true);
  if (!client_handoffs.empty())
    std::printf("the client's own hand-off: %.1f ms\n", median(client_handoffs));
  if (!bare_starts.empty()) std::printf("a bare process: %.1f ms\n", median(bare_starts));
  if (!handoffs.empty()) bench::print_goal("deep_link_handoff_ms", median(handoffs), 50, true);
  std::error_code ec;
  std::filesystem::remove_all(runtime_dir(), ec);
  std::filesystem::remove_all(data_dir(), ec);
  std::filesystem::remove_all(own_runtime_dir(), ec);
  return 0;
}
