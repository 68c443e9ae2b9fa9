// Scene replica: a drag's cycle (local move, the next operation, the service's answer) on a board
// of 500 objects with a full layout history, and the object list the board redraws from.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "core/control/scene_replica/replica.hpp"
#include "goal.hpp"

namespace {

using namespace control::scene_replica;

// A random UUID whose last two bytes are overwritten with `i`, high byte first: 300 gives 1 and
// 44. The other bytes differ at each call, so the same `i` never serves to find an id again;
// callers keep the ids they need.
base::Uuid id_of(std::size_t i) {
  base::Uuid u = base::Uuid::new_v4();
  u.bytes[14] = static_cast<std::uint8_t>(i >> 8);
  u.bytes[15] = static_cast<std::uint8_t>(i);
  return u;
}

// Forty objects a row, 40 apart across and 30 down, so that the 120 x 80 boxes overlap. Object 85
// lies at x = 5 * 40 = 200, y = 2 * 30 = 60, with 85 % 7 = 1 in the last field.
Placement placement(std::size_t i) {
  return Placement{{}, static_cast<float>(i % 40) * 40, static_cast<float>(i / 40) * 30, 120,
                   80, static_cast<std::int32_t>(i % 7)};
}

// Appends the new ids to `ids` in index order. Every tenth object goes in as a live video: of 500,
// 50 are live videos and 450 materials.
SceneReplica board(std::size_t count, std::vector<base::Uuid>& ids) {
  Snapshot s;
  s.revision = "1";
  for (std::size_t i = 0; i < count; ++i) {
    Material m;
    m.id = id_of(i);
    m.placement = placement(i);
    m.scene_revision = "1";
    m.label = "素材 " + std::to_string(i);
    m.source.value = Source::File{id_of(i), id_of(i), id_of(i), id_of(i)};
    // Copied before the push below moves `m` away.
    ids.push_back(m.id);
    (i % 10 == 0 ? s.live_videos : s.materials).push_back(std::move(m));
  }
  SceneReplica r;
  r.apply_snapshot(std::move(s));
  return r;
}

// Each cycle moves the next object, takes the operation and commits the service's answer, which
// records a history entry: the history stays at its limit throughout.
void BM_ReplicaCycle(benchmark::State& state) {
  std::vector<base::Uuid> ids;
  SceneReplica r = board(500, ids);
  std::uint64_t revision = 1;
  std::size_t next = 0;
  float dx = 0;
  const auto cycle = [&] {
    const base::Uuid& id = ids[next];
    if (++next == ids.size()) next = 0;
    Placement moved = r.objects.at(id).placement;
    // `dx` grows by 0.5 a cycle and is never zero, so each move really changes the object's place.
    moved.x += (dx += 0.5f);
    r.set_local_placement(id, moved);
    auto job = r.next_operation();
    Material answer = r.objects.at(job->id);
    answer.placement = *job->placement;
    answer.scene_revision = std::to_string(++revision);
    r.commit(answer, revision);
  };
  // Fills the history before the timed loop, so that no timed cycle runs on a short one.
  for (std::size_t i = 0; i < kHistoryLimit; ++i) cycle();
  for (auto _ : state) cycle();
  if (r.history.undo.size() != kHistoryLimit) state.SkipWithError("history not full");
}
BENCHMARK(BM_ReplicaCycle)->Iterations(10'000)->Unit(benchmark::kMicrosecond);

void BM_ListedObjects(benchmark::State& state) {
  std::vector<base::Uuid> ids;
  SceneReplica r = board(1'000, ids);
  // Every fifth object gets a local move that is never taken as an operation: 200 of the 1,000,
  // half of them live videos.
  for (std::size_t i = 0; i < 200; ++i) {
    Placement p = placement(i * 5);
    p.x += 3;
    r.set_local_placement(ids[i * 5], p);
  }
  for (auto _ : state) benchmark::DoNotOptimize(r.listed_objects());
}
BENCHMARK(BM_ListedObjects)->Unit(benchmark::kMillisecond);

// Times are kept in the unit each benchmark was registered with, so main compares them with its
// goals unconverted.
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
  for (const auto& [name, time] : reporter.times) {
    // A prefix is matched because the library adds the fixed iteration count to the run's name.
    if (name.starts_with("BM_ReplicaCycle")) bench::print_goal("replica_cycle_us", time, 20, true);
    if (name.starts_with("BM_ListedObjects")) bench::print_goal("replica_list_ms", time, 0.5, true);
  }
  benchmark::Shutdown();
  return 0;
}
