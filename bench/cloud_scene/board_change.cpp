/*
 * Measures what one new ink stroke adds to a board-change pass on a crowded board. The board is
 * filled with strokes already confirmed in the ink state and with texts, and one untimed pass
 * brings the remembered state up to date. Two closures then run in turn: one passes a board with
 * an extra stroke and afterwards removes its traces, the other passes the unchanged board. Both
 * share the same ink state, so that removal is what keeps the rounds alike.
 */
#include "board_change.hpp"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "desktop/cloud_scene/ink/capture.hpp"
#include "desktop/cloud_scene/ink/projection.hpp"
#include "desktop/cloud_scene/texts/saves.hpp"
#include "goal.hpp"
#include "rounds.hpp"

namespace cloud_bench {

namespace {

using cloud_scene::ink::InkSync;

// The 200 points are local to the stroke: x runs from 0 to 39.8 at y 5, inside the 40 by 10 size,
// and the frame alone places it on the board.
scene::SceneObject stroke_object(const base::Uuid& id, float x, float y) {
  std::vector<scene::Vec2> points;
  for (int i = 0; i < 200; ++i) points.push_back({static_cast<float>(i) * 0.2f, 5});
  scene::SceneObject o;
  o.id = id;
  o.title = cloud_scene::ink::kSharedInkLabel;
  o.content = scene::InkContent{scene::make_points(std::move(points)), {40, 10}, 0xDF8A72u, 3};
  o.frame = scene::make_rect(x, y, 40, 10);
  return o;
}

}  // namespace

void run_board_change() {
  InkSync ink;
  ink.enabled = true;
  ink.own_participant = base::Uuid::new_v4();
  std::vector<scene::SceneObject> objects;
  // A grid of 64 by 64 in steps of 50 and 20, so strokes of 40 by 10 never overlap; the last, i =
  // 4095, lies at (3150, 1260), above the texts at y 2000.
  for (int i = 0; i < 4096; ++i) {
    const base::Uuid id = base::Uuid::new_v4();
    scene::SceneObject o =
        stroke_object(id, static_cast<float>(i % 64) * 50, static_cast<float>(i / 64) * 20);
    model::ink::Head head;
    head.id = id;
    head.author_participant_id = *ink.own_participant;
    head.placement = {{}, o.frame.position.x, o.frame.position.y, 40, 10, i};
    head.size = {{}, 40, 10};
    head.revision = "1";
    ink.confirm(id, head);
    ink.keep_points(id, o.as<scene::InkContent>()->points);
    objects.push_back(std::move(o));
  }
  for (int i = 0; i < 512; ++i) {
    scene::SceneObject t;
    t.id = base::Uuid::new_v4();
    t.content = scene::TextContent{"字 " + std::to_string(i), 24, 0x333333, false, {}};
    t.frame = scene::make_rect(static_cast<float>(i) * 10, 2000, 100, 30);
    objects.push_back(std::move(t));
  }
  scene::ObjectList board(objects);
  const cloud_scene::ink::CutOrigins cuts;
  // The text step of the pass: the board's texts as records against those last known.
  std::map<base::Uuid, base::json::Json> board_texts, shared;
  std::map<base::Uuid, std::string> revisions;
  cloud_scene::texts::PendingSaves saves;
  // The texts are compared with those of the previous pass before board_texts is replaced;
  // swapping the two would leave no edit to find. Capture comes before projection, so projection
  // works on the ink state that capture has updated.
  const auto pass = [&](const scene::ObjectList& on_board) {
    std::map<base::Uuid, base::json::Json> now;
    for (const scene::SceneObject& o : on_board)
      if (o.as<scene::TextContent>())
        if (auto record = cloud_scene::texts::record_of(o, nullptr))
          now.emplace(o.id, std::move(*record));
    cloud_scene::texts::queue_edits(now, board_texts, nullptr, {shared, revisions, saves});
    board_texts = std::move(now);
    cloud_scene::ink::capture(ink,
                              {on_board, std::nullopt, cuts, false, nullptr, nullptr, nullptr});
    (void)cloud_scene::ink::project(ink, {on_board, nullptr});
  };
  pass(board);  // the first projection hands every stroke to the board

  const base::Uuid fresh = base::Uuid::new_v4();
  objects.push_back(stroke_object(fresh, 10, 3000));
  scene::ObjectList with_new(objects);
  const auto new_stroke = [&] {
    pass(with_new);
    // Back to the same state for the next round, outside what a pass would keep.
    ink.pending.erase(fresh);
    // Every trace has to go: an id left in one of these containers would make the next round start
    // from a different state than the first.
    ink.changes.erase(fresh);
    ink.projected_set.erase(fresh);
    std::erase(ink.projected, fresh);
  };
  const auto idle = [&] { pass(board); };
  const auto times = bench::interleaved_seconds(15, {new_stroke, idle}, bench::Timing::thread_cpu);
  std::vector<double> ratios;
  // Each round is divided by its own idle partner, so 0.6 ms against 0.5 ms gives 1.2, and a
  // slowdown that hits both halves of a round largely cancels out.
  for (std::size_t r = 0; r < times[0].size(); ++r) ratios.push_back(times[0][r] / times[1][r]);
  std::printf("board change pass: new stroke %.3f ms, nothing changed %.3f ms\n",
              bench::median(times[0]) * 1e3, bench::median(times[1]) * 1e3);
  bench::print_goal("board_change_vs_idle", bench::median(ratios), 2, true);
}

}  // namespace cloud_bench
