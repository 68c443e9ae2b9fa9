// The account load over 100 course and 100 lesson pages of 50 items from the local classroom
// service, against plain HTTP agent GETs of the same 201 bodies in the same run; and recording a
// literacy mark into a marks file of 5,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/control/account_data.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/literacy/marks.hpp"
#include "goal.hpp"
#include "local_service.hpp"

namespace {

// Courses and lessons each hold this many items. At 50 a page that is 100 pages each, so 200 of
// the 201 requests that main checks for are pages; a change here or in kPageSize changes that
// count too.
constexpr int kItems = 5000;  // 100 pages of 50
constexpr int kPageSize = 50;
constexpr int kRounds = 7;
constexpr int kFileEntries = 5000;
constexpr int kRecords = 40;

// Points at the LocalService inside main's try block, so it may be used only while that block
// runs.
testing_support::LocalService* service = nullptr;
// Empty until main knows the service's address; load_once and raw_once dereference it without a
// check, so both need main's set-up first.
std::optional<control::ControlClient> client;
std::vector<std::string> targets;  // the load's 201 requests, as relative paths

// Throws on an error and on a short result alike, so a load that stopped early can never pass for
// a fast one.
void load_once() {
  auto data = control::load_account_data(*client, std::nullopt);
  if (!data) throw std::runtime_error(data.error());
  if (data->courses.size() != kItems || data->lessons.size() != kItems)
    throw std::runtime_error("the load missed items");
}

// The same requests, each sent with the agent and its body left unread.
void raw_once() {
  for (const auto& target : targets) {
    // Each request is signed inside the timed work, so the raw figure also carries the cost of
    // building 201 requests.
    auto outgoing = client->signed_in("GET", target, std::nullopt);
    if (!outgoing) throw std::runtime_error(outgoing.error());
    auto answer = client->agent().send(outgoing->request, control::kSuccessBodyLimit);
    if (!answer || answer->status != 200) throw std::runtime_error("raw GET failed");
  }
}

// A throw from the work passes straight through, so a failed round yields no time at all.
double seconds_of(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AccountLoad(benchmark::State& state) {
  for (auto _ : state) load_once();
}
BENCHMARK(BM_AccountLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawGets(benchmark::State& state) {
  for (auto _ : state) raw_once();
}
BENCHMARK(BM_RawGets)->Unit(benchmark::kMillisecond)->Iterations(3);

// The test number and seq tell entries apart: test 0 with seq 3 starts at 1'700'000'000'000 and
// its mark is stamped 30 later. The tenant and student are the same for all entries.
literacy::Pending pending(std::uint32_t test, std::uint32_t seq) {
  literacy::Pending p;
  p.tenant = "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11";
  p.student = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";
  p.started_at = 1'700'000'000'000 + test;
  p.mark = literacy::Mark{{}, seq, "字", seq % 2 == 0, 1500, 1, false, p.started_at + seq * 10};
  return p;
}

// The median time of recording one new mark into a file that holds kFileEntries.
double record_mark_ms() {
  // The process id keeps two runs at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("pelu-account-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const literacy::MarksFile file(folder / "literacy-marks.json");
  std::vector<literacy::Pending> list;
  // With 5,000 entries i / 5000 stays 0, so the stored marks are test 0 with seq 1 to 5000, with
  // no duplicates among them.
  for (int i = 0; i < kFileEntries; ++i) list.push_back(pending(i / 5000, i % 5000 + 1));
  std::vector<double> times;
  for (int i = 0; i < kRecords; ++i) {
    // The full list is saved again before each timed call, outside the clock. Without this the
    // file would grow by one mark a round and later rounds would measure a larger file.
    if (auto saved = literacy::save_marks(file, list); !saved)
      throw std::runtime_error(saved.error());
    const auto start = std::chrono::steady_clock::now();
    // Test 9 is not among the stored entries, so the mark is an addition and not a repeat of one
    // already there.
    auto count = literacy::record_mark(file, pending(9, static_cast<std::uint32_t>(i + 1)));
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    // A count of 5,001 shows that the stored entries were read and the new one was added; anything
    // else makes the time meaningless.
    if (!count || *count != kFileEntries + 1) throw std::runtime_error("record_mark failed");
  }
  std::filesystem::remove_all(folder);
  std::sort(times.begin(), times.end());
  // With 40 sorted times this takes index 20, the upper of the two middle values.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  try {
    testing_support::LocalService running(std::vector<std::string>{});
    service = &running;
    service->seed_studio(kItems, kPageSize);
    client.emplace(*control::ControlClient::create(service->address()));
    if (auto login = control::dev_login(*client, "teacher"); !login)
      throw std::runtime_error(login.error());
    // The reset stands between the login and the load because the request log read below must hold
    // the load's requests alone.
    service->reset();
    load_once();
    // Drops the first character of each logged target, so "/a/b" becomes the relative "a/b" that
    // raw_once hands to signed_in.
    for (const auto& r : service->requests())
      targets.push_back(r["target"].get<std::string>().substr(1));
    if (targets.size() != 201) throw std::runtime_error("the load did not make 201 requests");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Other work on the machine only slows a round down: the fastest of interleaved rounds.
    double load = 1e9, raw = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      load = std::min(load, seconds_of(load_once));
      raw = std::min(raw, seconds_of(raw_once));
    }
    std::printf("account load of 201 pages: %.1f ms; the same GETs unread: %.1f ms (best of %d)\n",
                load * 1000, raw * 1000, kRounds);
    // The ratio of the two best rounds: 300 ms against 200 ms gives 1.5, exactly the limit.
    bench::print_goal("account_load_vs_raw", load / raw, 1.5, true);
    const double record_ms = record_mark_ms();
    std::printf("record_mark into %d entries: %.2f ms (median of %d)\n", kFileEntries, record_ms,
                kRecords);
    bench::print_goal("literacy_record_mark_ms", record_ms, 25, true);
  } catch (const std::exception& e) {
    // Any failed step of the set-up, a round or the marks part ends here, so the goals after it
    // are not printed and the exit status is 1.
    std::fprintf(stderr, "account_bench: %s\n", e.what());
    status = 1;
  }
  // Ends the client while main is still running instead of leaving it to the destruction of
  // globals.
  client.reset();
  return status;
}
