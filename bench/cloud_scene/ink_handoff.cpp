/*
 * Times two routes for a stroke from teacher to student in one class on a local service: drawn on
 * the teacher's board until the student's window has painted it, and submitted directly until the
 * student's room state lists it. The direct route is the yardstick, so the second goal is a ratio
 * of medians and does not hang on the machine's speed alone. Strokes go one at a time, each
 * waiting for the one before, and a stroke that never arrives ends its series.
 */
#include "ink_handoff.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "class_pair.hpp"
#include "core/control/scene/objects.hpp"
#include "goal.hpp"
#include "rounds.hpp"

namespace cloud_bench {

namespace {

using base::Uuid;
using base::json::Json;
using cloud_scene::CloudScene;
using Clock = std::chrono::steady_clock;

constexpr int kStrokes = 200;
// The sender re-sends a finished stroke's live preview this long after pen-up.
constexpr double kHandoffLimitMs = 750;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// For 200 samples the index is 190, the 191st smallest. The report is reached only with samples in
// both lists, so the zero for an empty list is never printed.
double p95(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// The object alone is not enough: it must be ink and hold at least one point, since a stroke
// without points would show nothing.
bool student_drew(const bench::ClassPair& p, const Uuid& id) {
  const auto* o = p.app.read(p.learn.board).model.doc.get(id);
  const auto* ink = o ? o->as<scene::InkContent>() : nullptr;
  return ink && ink->points && !ink->points->empty();
}

// The stroke record as the board's capture writes it.
Json stroke_record(const Uuid& id, float x, float y) {
  // Makes 21 points from x = 0 to 100 in steps of 5, with y going between 0 and 4. This fills the
  // 100 by 4 size below and has the same shape as the pen gesture in the first loop.
  Json points = Json::array();
  for (int i = 0; i <= 20; ++i) points.push_back(Json{{"x", 5.0 * i}, {"y", i % 2 ? 4.0 : 0.0}});
  return Json{{"id", id.to_string()},
              {"placement", {{"x", x}, {"y", y}, {"width", 100.0}, {"height", 4.0}, {"zIndex", 1}}},
              {"size", {{"x", 100.0}, {"y", 4.0}}},
              {"width", 3.0},
              {"color", 0xDF8A72u},
              {"points", std::move(points)}};
}

// Looks at the room state, not the board, so no drawing counts towards the bare time. Id and
// revision must both match, so an entry at another revision does not end the wait.
bool student_state_holds(const bench::ClassPair& p, const Uuid& id, const std::string& revision) {
  const Json& ink = cloud_scene::member(p.learn.room->state().scene_value(), "ink");
  if (!ink.is_array()) return false;
  return std::ranges::any_of(ink, [&](const Json& head) {
    return cloud_scene::member(head, "id") == id.to_string() &&
           cloud_scene::member(head, "revision") == revision;
  });
}

}  // namespace

void run_ink_handoff() {
  testing_support::LocalService service(std::vector<std::string>{});
  gui::App app({.manual_clock = true});
  std::vector<gui::WindowHandle<scene::Board>> windows;
  auto pair = bench::ClassPair::in_board_windows(app, service, windows);
  // The teacher's ink must be enabled before the first gesture, or that wait would be counted in
  // the first stroke.
  if (!pair || !pair->until([&] { return app.read(pair->teach.scene).ink.enabled; })) {
    std::printf("ink handoff: the class could not be set up\n");
    return;
  }
  bench::ClassPair& p = *pair;
  std::vector<double> handoff, bare;
  std::set<Uuid> seen;
  for (int i = 0; i < kStrokes; ++i) {
    // Pen-up on the teacher's board: the gesture ends and the board announces the change.
    const float y = 20.0f + static_cast<float>(i % 60) * 10;
    // Sixty strokes fill a column before the next starts 200 to the right: stroke 125 lies at x =
    // 440, y = 70. At 100 wide and 4 high the strokes never overlap.
    const float x = 40.0f + static_cast<float>(i / 60) * 200;
    const auto start = Clock::now();
    p.teach.board.update(p.app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.set_tool(scene::Tool::Pen);
      b.model.pointer_down(x, y);
      for (int k = 1; k <= 20; ++k) b.model.pointer_move(x + 5.0f * k, y + (k % 2 ? 4.0f : 0.0f));
      b.model.finish_gesture();
    });
    p.teach.scene.update(p.app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
    std::optional<Uuid> id;
    // The board picks the id itself, so the new stroke is found as the ink object not yet in
    // `seen`. That works because each turn adds its id before the next stroke is drawn.
    for (const auto& o : p.app.read(p.teach.board).model.doc.objects)
      if (o.as<scene::InkContent>() && !seen.contains(o.id)) id = o.id;
    if (!id) break;
    seen.insert(*id);
    if (!p.until([&] { return student_drew(p, *id); })) break;
    p.app.run_until_parked();  // the student's window paints the frame
    handoff.push_back(ms_since(start));
  }
  const auto handle = p.teach.room->handle();
  for (int i = 0; handle && i < kStrokes; ++i) {
    const Uuid id = Uuid::new_v4();
    // Ten strokes share a row, and i / 10 is a whole-number division: stroke 25 lies at x = 800, y
    // = 44.
    const Json record =
        stroke_record(id, 700 + static_cast<float>(i % 10) * 20, 20.0f + (i / 10) * 12.0f);
    const auto start = Clock::now();
    std::atomic<bool> answered{false};
    std::expected<Json, std::string> answer = std::unexpected(std::string("no answer"));
    // submit returns only with its answer, so it gets a thread of its own while this one keeps the
    // class running. `answer` is written before `answered` is set and read only after that flag is
    // seen, which keeps the two threads from touching it at once.
    std::thread submitter([&] {
      answer = control::scene::submit(*handle, "ink", record);
      answered = true;
    });
    const bool reached = p.until([&] {
      return answered.load() && answer &&
             student_state_holds(p, id,
                                 cloud_scene::member(*answer, "revision").get<std::string>());
    });
    // The thread refers to locals of this turn, so it is joined before they go away, also when the
    // wait gave up.
    submitter.join();
    if (!reached) break;
    bare.push_back(ms_since(start));
  }
  // Both medians are needed for the ratio; an empty list would leave it without a meaning, so only
  // the counts are printed.
  if (handoff.empty() || bare.empty()) {
    std::printf("ink handoff: %zu strokes handed over, %zu bare\n", handoff.size(), bare.size());
    return;
  }
  std::printf(
      "ink handoff: %zu strokes, pen-up to the student's frame median %.1f ms p95 %.1f ms; "
      "bare submit to the student's state median %.1f ms p95 %.1f ms\n",
      handoff.size(), bench::median(handoff), p95(handoff), bench::median(bare), p95(bare));
  bench::print_goal("ink_handoff_p95_ms", p95(handoff), kHandoffLimitMs, true);
  bench::print_goal("ink_handoff_vs_commit", bench::median(handoff) / bench::median(bare), 1.5,
                    true);
  pair.reset();
  for (auto& window : windows) app.close_window(window);
  app.run_until_idle();
}

}  // namespace cloud_bench
