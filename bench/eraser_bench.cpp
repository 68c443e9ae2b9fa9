// The eraser on a crowded board, and a long pen stroke.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "core/scene/model.hpp"
#include "goal.hpp"

namespace {

using namespace scene;

constexpr int kStrokes = 1000;
constexpr int kPoints = 500;

// 1,000 wavy strokes of 500 points, 40 columns by 25 rows over one page.
SceneDocument crowded_board() {
  SceneDocument doc;
  std::vector<SceneObject> objects;
  objects.reserve(kStrokes);
  for (int s = 0; s < kStrokes; ++s) {
    const float cell_x = static_cast<float>(s % 40) * 44;
    const float cell_y = static_cast<float>(s / 40) * 40;
    std::vector<Vec2> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const float t = static_cast<float>(i) / (kPoints - 1);
      points.push_back({4 + t * 36, 14 + 8 * std::sin(t * 12.0f)});
    }
    objects.push_back({std::nullopt, "笔迹",
                       InkContent{make_points(std::move(points)), {44, 28}, 0xDF8A72, 3},
                       base::Uuid::new_v4(), make_rect(cell_x, cell_y, 44, 28)});
  }
  doc.objects.assign(std::move(objects));
  return doc;
}

const Erasable kAll = [](const Id&) { return true; };

// One pointer move of an eraser pass that sweeps across a row of strokes: each iteration is
// one step of 8 board units through the 1,000 strokes.
void BM_EraserPass(benchmark::State& state) {
  const SceneDocument doc = crowded_board();
  std::size_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EraserPass pass(6);
    pass.add_point(doc, {0, 414}, kAll);
    float x = 0;
    state.ResumeTiming();
    for (int step = 0; step < 100; ++step) {
      x += 8;
      changed += pass.add_point(doc, {x, 414 + 6 * std::sin(x)}, kAll) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(changed);
  state.counters["moves"] = benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate,
                                               benchmark::Counter::kIs1000);
}
BENCHMARK(BM_EraserPass)->Unit(benchmark::kMillisecond);

// A single long sweep across the whole board in one move: it touches 25 rows of strokes.
void BM_EraserLongSweep(benchmark::State& state) {
  const SceneDocument doc = crowded_board();
  for (auto _ : state) {
    EraserPass pass(6);
    pass.add_point(doc, {0, 0}, kAll);
    benchmark::DoNotOptimize(pass.add_point(doc, {1760, 1000}, kAll));
  }
}
BENCHMARK(BM_EraserLongSweep)->Unit(benchmark::kMillisecond);

// The commit of a pass that cut one row of strokes.
void BM_EraserCommit(benchmark::State& state) {
  SceneModel base;
  base.doc = crowded_board();
  for (auto _ : state) {
    state.PauseTiming();
    SceneModel m = base;
    m.tool = Tool::Eraser;
    m.pointer_down(0, 414);
    for (float x = 0; x < 1760; x += 8) m.erase_to(x, 414, kAll);
    state.ResumeTiming();
    m.finish_gesture();
  }
}
BENCHMARK(BM_EraserCommit)->Unit(benchmark::kMillisecond);

// A pen stroke of 10,000 points: the moves and the commit.
void BM_PenStroke(benchmark::State& state) {
  for (auto _ : state) {
    SceneModel m;
    m.viewport = {1600, 900};
    m.tool = Tool::Pen;
    m.pointer_down(0, 0);
    for (int i = 1; i < 10'000; ++i) {
      const float t = static_cast<float>(i);
      m.pointer_move(t * 0.15f, 400 + 300 * std::sin(t * 0.01f));
    }
    m.finish_gesture();
    benchmark::DoNotOptimize(m.doc.revision);
  }
}
BENCHMARK(BM_PenStroke)->Unit(benchmark::kMillisecond);

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // in each run's own unit
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The goal is per pointer move: the pass above makes 100 moves per iteration.
  if (auto pass = reporter.times.find("BM_EraserPass"); pass != reporter.times.end()) {
    bench::print_goal("eraser_pass_ms", pass->second / 100.0, 1.7, true);
  }
  benchmark::Shutdown();
  return 0;
}
