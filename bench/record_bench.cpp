// Strict reading of a 1 MiB page of records against a plain DOM parse of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/preparation_snapshot.hpp"
#include "goal.hpp"

namespace {

// A preparation snapshot answer of about 1 MiB: stages, then items with UUIDs in mixed forms,
// labels with non-ASCII text and escapes, and keys the record skips.
const std::string& page() {
  static const std::string text = [] {
    std::string out = R"({"stages":[)";
    const char* kinds[] = {"warmup", "review", "teach", "wrapup"};
    for (int i = 0; i < 4; ++i) {
      if (i) out += ',';
      out += std::string(R"({"kind":")") + kinds[i] + R"(","minutes":)" + std::to_string(5 + i) +
             R"(,"goal":"目标 )" + std::to_string(i) + R"("})";
    }
    out += R"(],"items":[)";
    char id[40];
    for (int i = 0; out.size() < (1u << 20) - 400; ++i) {
      if (i) out += ',';
      std::snprintf(id, sizeof id, "%08x-9cb2-469f-a165-%012x", i, i * 7);
      out += std::string(R"({"id":")") + id + R"(","assetVersionId":")";
      std::snprintf(id, sizeof id, "%08X9CB2469FA165%012X", i * 3, i);
      out += std::string(id) + R"(","manifestId":"{)";
      std::snprintf(id, sizeof id, "%08x-1cb2-469f-a165-%012x", i * 5, i);
      out += std::string(id) + R"(}","label":"第)" + std::to_string(i) +
             R"(课 \"生词\" cards","stage":")" + kinds[i % 4] +
             R"(","teacherNote":"先读一遍，再练习。","startPositionMs":)" +
             std::to_string(i * 1000) + R"(,"meta":{"w":1920,"h":1080,"tags":["a","b"]}})";
    }
    out += "]}";
    return out;
  }();
  return text;
}

void BM_StrictRead(benchmark::State& state) {
  const auto& text = page();
  for (auto _ : state) {
    auto snapshot = model::preparation_snapshot::Snapshot::from_slice(text);
    if (!snapshot) state.SkipWithError("the page did not read");
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrictRead)->Unit(benchmark::kMillisecond);

void BM_StrictReadStream(benchmark::State& state) {
  const auto& text = page();
  for (auto _ : state) {
    model::wire::ChunkedText body(text, 16 * 1024);
    auto snapshot = model::preparation_snapshot::Snapshot::from_reader(body);
    if (!snapshot) state.SkipWithError("the page did not read");
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrictReadStream)->Unit(benchmark::kMillisecond);

void BM_DomParse(benchmark::State& state) {
  const auto& text = page();
  for (auto _ : state) {
    auto dom = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(dom);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);

template <class F>
double median_seconds(F&& run, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const auto& text = page();
  const double strict = median_seconds(
      [&] {
        auto snapshot = model::preparation_snapshot::Snapshot::from_slice(text);
        benchmark::DoNotOptimize(snapshot);
      },
      31);
  const double dom = median_seconds(
      [&] {
        auto parsed = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsed);
      },
      31);
  bench::print_goal("record_read_vs_dom", dom / strict, 1.0, false);
  return 0;
}
