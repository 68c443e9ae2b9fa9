// Board model: look-up by id, a drag move and undo/redo on large boards.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "core/scene/model.hpp"
#include "goal.hpp"

namespace {

using namespace scene;

SceneDocument board_of(std::size_t count, std::vector<Id>* ids) {
  SceneDocument doc;
  std::vector<SceneObject> objects;
  objects.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Id id = base::Uuid::new_v4();
    if (ids) ids->push_back(id);
    const float x = static_cast<float>(i % 100) * 12;
    const float y = static_cast<float>(i / 100) * 12;
    if (i % 2 == 0) {
      objects.push_back({std::nullopt, "笔迹",
                         InkContent{make_points({{0, 0}, {5, 5}}), {10, 10}, 0xDF8A72, 3}, id,
                         make_rect(x, y, 10, 10)});
    } else {
      objects.push_back({std::nullopt, "文字", TextContent{"字", 24, 0, false, TextFont::Sans}, id,
                         make_rect(x, y, 10, 10)});
    }
  }
  doc.objects.assign(std::move(objects));
  return doc;
}

void BM_LookupById(benchmark::State& state) {
  std::vector<Id> ids;
  const SceneDocument doc = board_of(static_cast<std::size_t>(state.range(0)), &ids);
  // The ids are walked in order, so only the look-up itself lands at random places in memory.
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.get(ids[i]));
    if (++i == ids.size()) i = 0;
  }
}
BENCHMARK(BM_LookupById)->Arg(100)->Arg(10'000);

// One object dragged: each pointer move finds the object and sets its frame.
void BM_MoveObject(benchmark::State& state) {
  std::vector<Id> ids;
  SceneDocument doc = board_of(static_cast<std::size_t>(state.range(0)), &ids);
  const Id target = ids[ids.size() / 2];
  float dx = 0;
  for (auto _ : state) {
    if (SceneObject* o = doc.objects.find_mut(target)) o->frame.position.x = (dx += 0.5f);
    ++doc.revision;
  }
}
BENCHMARK(BM_MoveObject)->Arg(100)->Arg(10'000);

// Undo then redo of a recorded frame change on a board of the given size.
void BM_UndoRedoSetFrame(benchmark::State& state) {
  std::vector<Id> ids;
  SceneDocument doc = board_of(static_cast<std::size_t>(state.range(0)), &ids);
  doc.scale_object(ids[ids.size() / 2], 1.5f);
  for (auto _ : state) {
    doc.undo();
    doc.redo();
  }
}
BENCHMARK(BM_UndoRedoSetFrame)->Arg(100)->Arg(10'000);

// Undo then redo of an added stroke: removal, re-insertion and layering of the whole list.
void BM_UndoRedoAdd(benchmark::State& state) {
  SceneDocument doc = board_of(static_cast<std::size_t>(state.range(0)), nullptr);
  doc.add_object({std::nullopt, "笔迹", InkContent{make_points({{0, 0}}), {1, 1}, 0, 3},
                  base::Uuid::new_v4(), make_rect(0, 0, 1, 1)});
  for (auto _ : state) {
    doc.undo();
    doc.redo();
  }
}
BENCHMARK(BM_UndoRedoAdd)->Arg(100)->Arg(10'000);

// Undo then redo of a removed object: re-insertion and the exact order restored.
void BM_UndoRedoRemove(benchmark::State& state) {
  std::vector<Id> ids;
  SceneDocument doc = board_of(static_cast<std::size_t>(state.range(0)), &ids);
  doc.remove_object(ids[ids.size() / 2]);
  for (auto _ : state) {
    doc.undo();
    doc.redo();
  }
}
BENCHMARK(BM_UndoRedoRemove)->Arg(100)->Arg(10'000);

// Keeps the console table and notes each run's time per iteration.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto small = reporter.times.find("BM_LookupById/100");
  const auto large = reporter.times.find("BM_LookupById/10000");
  if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0) {
    bench::print_goal("scene_lookup_growth", large->second / small->second, 2, true);
  }
  benchmark::Shutdown();
  return 0;
}
