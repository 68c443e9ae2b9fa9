// The recording upload against the local classroom service's file store: a pending pass of a
// 64 MiB recording (8 MiB parts, three workers, streamed from the file) against one plain PUT of
// the same bytes from memory; and the pace of a live part on the real clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/recordings/live.hpp"
#include "core/control/recordings/pending.hpp"
#include "core/control/recordings/store.hpp"
#include "goal.hpp"
#include "local_service.hpp"

namespace {

namespace fs = std::filesystem;
namespace rec = control::recordings;
using Json = base::json::Json;

constexpr std::uint64_t kSize = 64ull << 20;
constexpr int kRounds = 3;

// main fills these in before the helpers run. service points at an object local to main's try
// block, so it must not be used after that block.
testing_support::LocalService* service = nullptr;
std::optional<control::ControlClient> client;
fs::path folder;
std::string bytes;

std::string recordings_path() {
  return "v1/tenants/" + service->tenant() + "/sessions/bench/recordings";
}

// folder must already be the temporary directory, since its contents are deleted here. Each stream
// is a temporary that closes at the end of its statement, so the video is fully written before the
// JSON record with the same file stem appears.
void write_recording() {
  fs::remove_all(folder);
  fs::create_directories(folder / "bench");
  std::ofstream(folder / "bench/20250301T080000Z.mp4", std::ios::binary) << bytes;
  const Json record{{"server", client->address_text()},
                    {"tenantId", service->tenant()},
                    {"classSessionId", "bench"},
                    {"startedAt", "2025-03-01T08:00:00+00:00"},
                    {"endedAt", "2025-03-01T09:00:00+00:00"}};
  std::ofstream(folder / "bench/20250301T080000Z.json") << record.dump();
}

// The reset and the file writing come before the clock starts, so the time covers upload_pending
// alone. The pass has to report exactly one upload, because a pass that found nothing would look
// fast.
double pass_seconds() {
  service->reset();
  write_recording();
  const auto start = std::chrono::steady_clock::now();
  auto done = rec::upload_pending(*client, folder, nullptr, nullptr);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!done || *done != 1) throw std::runtime_error(done ? "nothing uploaded" : done.error());
  return elapsed.count();
}

// The store's address for one part of a registered recording.
std::string registered_part_url(const std::string& id, const Json& extra) {
  Json body{{"recordingId", id}, {"bytes", kSize}, {"startedAt", nullptr}, {"endedAt", nullptr}};
  // Keys in extra are added to the defaults or replace them.
  for (auto& [k, v] : extra.items()) body[k] = v;
  auto plan = client->request<Json>("POST", recordings_path(), body);
  if (!plan) throw std::runtime_error(plan.error());
  // An ordinary plan already lists its parts, and the first address is taken. For a live one, a
  // second request asks for part number 2, whose address is read from the first entry of the
  // reply.
  if (!extra.contains("live")) return (*plan)["parts"][0]["url"];
  // A live recording's parts are asked for one by one, each address carrying its upload token.
  auto parts = client->request<Json>("POST", recordings_path() + "/" + id + "/parts",
                                     Json{{"numbers", Json::array({2})}});
  if (!parts) throw std::runtime_error(parts.error());
  return (*parts)["parts"][0]["url"];
}

double plain_put_seconds() {
  service->reset();
  // With the part size equal to the recording, the plan's first part is the whole file and one PUT
  // carries the 64 MiB. Registering is done before the clock starts.
  service->set_recording_switches({{"partBytes", kSize}});
  const std::string url =
      registered_part_url("1f000000-0000-4000-8000-000000000001", Json::object());
  control::HttpAgent agent(control::HttpAgent::Settings{.timeout_ms = rec::kPartTimeoutMs});
  const auto start = std::chrono::steady_clock::now();
  auto answer = agent.send({.method = "PUT", .url = url, .headers = {}, .body = bytes}, 65536);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!answer || answer->status != 200) throw std::runtime_error("plain PUT failed");
  return elapsed.count();
}

// Seconds a paced 2 MiB live part takes, against the pace's own figure.
std::pair<double, double> live_part_seconds() {
  service->reset();
  const std::string url =
      registered_part_url("1f000000-0000-4000-8000-000000000002", Json{{"live", true}});
  constexpr std::size_t kPart = 2 << 20;
  auto part = std::make_shared<const std::vector<std::uint8_t>>(kPart, 9);
  rec::note_network_quality(0, 0);
  auto reader = std::make_shared<rec::ThrottledReader>(
      part, [] { return true; }, rec::LiveTiming{});
  control::HttpAgent agent(control::HttpAgent::Settings{.timeout_ms = rec::kPartTimeoutMs});
  const auto start = std::chrono::steady_clock::now();
  // put_part pulls its data through this lambda, so the reader's throttling sets the speed. The
  // lambda holds a shared pointer, which keeps the reader alive as long as the lambda exists.
  auto sent = rec::put_part(agent, *client, url, kPart, [reader](char* into, std::size_t room) {
    return reader->read(into, room);
  });
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!sent) throw std::runtime_error(sent.error());
  // The last piece leaves once the bytes before it are due.
  const double expected = static_cast<double>(kPart - rec::kPieceBytes) / rec::kPaceBytesPerSecond;
  return {elapsed.count(), expected};
}

void BM_PendingPass(benchmark::State& state) {
  // The time reported is the one pass_seconds returns, so its setup stays out; this needs
  // UseManualTime below. The fixed three iterations keep the library from repeating 64 MiB uploads
  // to fill its minimum time.
  for (auto _ : state) state.SetIterationTime(pass_seconds());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PendingPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainPut(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(plain_put_seconds());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PlainPut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "pelu-recording-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own buffer, and pattern
  // then holds the real name.
  if (!mkdtemp(pattern.data())) return 1;
  folder = pattern;
  int status = 0;
  try {
    testing_support::LocalService running(std::vector<std::string>{});
    service = &running;
    client.emplace(*control::ControlClient::create(service->address()));
    if (auto login = control::dev_login(*client, "teacher"); !login)
      throw std::runtime_error(login.error());
    bytes.resize(kSize);
    // Takes bits 24 to 31 of the product, so neighbouring bytes differ: i = 0, 1, 2 give 00, 9E,
    // 3C.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 2654435761u >> 24);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double pass = 1e9, put = 1e9;
    // Passes and PUTs alternate and the fastest of each is kept, as other load on the machine
    // tends to add time.
    for (int round = 0; round < kRounds; ++round) {
      pass = std::min(pass, pass_seconds());
      put = std::min(put, plain_put_seconds());
    }
    std::printf("best of %d rounds: pass %.1f ms, plain PUT %.1f ms\n", kRounds, pass * 1e3,
                put * 1e3);
    // The PUT's time is on top, so a slower pass lowers the figure: 80 ms over 100 ms is 0.8.
    bench::print_goal("recording_pass_vs_put", put / pass, 0.8, false);
    const auto [live, expected] = live_part_seconds();
    std::printf("paced 2 MiB live part: %.3f s, pace says %.3f s\n", live, expected);
    // Too fast counts as much as too slow: with 2.00 s expected, 1.98 s and 2.02 s both give 1
    // percent.
    bench::print_goal("live_pace_error_pct", std::abs(live - expected) / expected * 100, 2, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "recording_bench: %s\n", e.what());
    status = 1;
  }
  // The cleanup runs after success and after a caught failure alike. The error_code form of
  // remove_all reports file system errors without throwing, as there is no handler out here.
  client.reset();
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}
