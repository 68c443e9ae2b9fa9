/*
 * Measures what a small batch of shared strokes costs a board that already holds thousands,
 * against building the same state from nothing. A generated class supplies stroke heads for the
 * room state and points for an in-memory document; applying a state then alternates between
 * choosing a read job, running it and completing it until no job is left. Only the scene's own
 * work is on the clock, as CPU time of the UI thread. Before the batch the board's ink is settled
 * into tiles, so the frame drawn after it starts from a board at rest.
 */
#include "ink_commit.hpp"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "board_window.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/ink/projection.hpp"
#include "goal.hpp"
#include "reference.hpp"
#include "rounds.hpp"
#include "scene_window.hpp"

namespace cloud_bench {

using base::Uuid;
using base::json::Json;
using cloud_scene::CloudScene;

// Kind 20 and number 5 give 00000020-0000-4000-8000-000000000005. That is 36 characters, which fit
// the buffer while the kind has at most eight digits; different pairs give different ids, so kinds
// never collide.
std::string id_text(int kind, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08d-0000-4000-8000-%012d", kind, n);
  return text;
}

namespace {

constexpr int kStrokes = 4096;
// The class is generated with kStrokes + kBatch strokes, 4,112 in all; the state before the commit
// lists the first 4,096 and the state after it lists them all.
constexpr int kBatch = 16;
constexpr int kPoints = 200;

}  // namespace

// The fixed seed makes every call with the same count produce the same strokes, so rounds and runs
// compare like with like. Stroke i gets zIndex i and revision i + 1, so list order, stacking and
// revisions rise together.
ClassInk make_class(int strokes) {
  ClassInk c;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(0, 1100), step(-2, 2);
  for (int i = 0; i < strokes; ++i) {
    const std::string id = id_text(20, i);
    c.heads.push_back(Json{{"id", id},
                           {"authorParticipantId", id_text(7, 1)},
                           {"placement", Json{{"x", at(rng)},
                                              {"y", at(rng) * 0.7f},
                                              {"width", 120.0f},
                                              {"height", 120.0f},
                                              {"zIndex", i}}},
                           {"size", Json{{"x", 120.0f}, {"y", 120.0f}}},
                           {"width", 3.0f},
                           {"color", 0xDF8A72u},
                           {"revision", std::to_string(i + 1)}});
    // The points are a random walk from the middle of the 120 by 120 box, with steps of at most 2
    // on each axis. The clamp keeps them inside the size that the head declares.
    Json points = Json::array();
    float x = 60, y = 60;
    for (int p = 0; p < kPoints; ++p) {
      x = std::clamp(x + step(rng), 0.0f, 120.0f);
      y = std::clamp(y + step(rng), 0.0f, 120.0f);
      points.push_back(Json{{"x", x}, {"y", y}});
    }
    // The content carries a copy of the same head next to the points, keyed by the parsed id, so a
    // read answers with exactly the revision that the scene lists.
    c.contents[*Uuid::parse(id)] = Json{{"head", c.heads.back()}, {"points", std::move(points)}};
  }
  return c;
}

// The room state as the room link hands it: the scene a new shared value.
control::room::RoomState state_of(const ClassInk& c, int strokes, std::uint64_t revision) {
  // `strokes` may not exceed the number of heads, as the loop indexes them unchecked. Taking a
  // prefix makes a later state a pure extension of an earlier one: the old heads are the same and
  // the new ones follow.
  Json ink = Json::array();
  for (int i = 0; i < strokes; ++i) ink.push_back(c.heads[static_cast<std::size_t>(i)]);
  control::room::RoomState state;
  state.revision = revision;
  state.joined = true;
  // The viewer is participant 0 while make_class names participant 1 as author, so all the ink is
  // someone else's.
  state.participant = Json{{"id", id_text(7, 0)}, {"role", "student"}, {"canWriteBoard", true}};
  state.document = std::make_shared<const Json>(Json{{"participants", Json::array()}});
  state.scene = std::make_shared<const Json>(Json{{"revision", std::to_string(revision)},
                                                  {"materials", Json::array()},
                                                  {"liveVideos", Json::array()},
                                                  {"texts", Json::array()},
                                                  {"ink", std::move(ink)}});
  return state;
}

namespace {

// Its last two values, "connection" and "1", are the ones that apply_until_read puts into each
// TaskStart; keep the two places alike. The reads themselves go through the Submitter passed in,
// not through this handle.
control::room::RoomHandle handle() {
  return control::room::RoomHandle{
      nullptr,      *control::ControlClient::create("https://classroom.example.com"),
      "t",          "s",
      "connection", "1"};
}

}  // namespace

using Side = SceneWindow;

// Returns the sum of the timed pieces, not the elapsed time. The state must be applied before the
// loop, since choose_job picks its work from the heads that the state brought in.
double apply_until_read(gui::App& app, Side& s, const control::room::RoomState& state,
                        const cloud_scene::ink::Submitter& document) {
  double spent = 0;
  const auto timed = [&](auto&& work) {
    const double c0 = board_bench::thread_cpu_ms();
    s.scene.update(app, work);
    spent += board_bench::thread_cpu_ms() - c0;
  };
  timed([&](CloudScene& scene, CloudScene::Cx& cx) {
    scene.ink.active = true;  // the reads below stand for the task the flush would start
    scene.apply_room_state(state, handle(), cx);
    scene.ink.active = false;
  });
  // The bound stops a run whose jobs never end; then the message is printed and the time so far is
  // still returned. The normal way out is a turn in which choose_job has nothing left.
  for (int i = 0; i < 200; ++i) {
    std::optional<cloud_scene::ink::TaskStart> start;
    timed([&](CloudScene& scene, CloudScene::Cx&) {
      auto job = scene.ink.choose_job();
      if (!job) return;
      // The job's earlier heads and the current generation are taken in the same update that chose
      // it, so the completion below gets the values that belonged to that choice.
      start = cloud_scene::ink::TaskStart{
          *job,         std::nullopt, scene.ink.heads_before(*job), scene.ink.generation,
          "connection", "1"};
      scene.ink.active = true;
    });
    if (!start) return spent;
    // This runs outside `timed`, so fetching the points from memory stays out of the sum, while
    // choosing the job and taking in its result are counted.
    auto result = cloud_scene::ink::run_upload(document, start->job, start->steps);
    timed([&](CloudScene& scene, CloudScene::Cx& cx) {
      scene.cloud_ink_main(std::move(result), std::move(*start), cx);
    });
  }
  std::fprintf(stderr, "ink_commit: the points were never all read\n");
  return spent;
}

// Time passes only on the manual clock: steps it until the board's ink is drawn from tiles
// again and no tile renders, as a class at rest is; the tiles rendered meanwhile.
std::uint64_t settle_tiles(gui::App& app, Side& s) {
  // The cache's counter keeps running, so the result is the difference from this starting value.
  // Up to 200 steps of 130 ms allow 26 seconds of manual clock, after which it returns even if
  // tiles are still pending.
  const std::uint64_t before = app.read(s.board).ink_cache().tiles_rendered;
  for (int i = 0; i < 200; ++i) {
    app.advance_clock(std::chrono::milliseconds(130));
    s.board.update(app, [](scene::Board&, scene::Board::Cx& cx) { cx.notify(); });
    (void)app.update_window(s.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
    app.run_until_idle(std::chrono::seconds(60));
    const auto& cache = app.read(s.board).ink_cache();
    if (cache.fallback_paints == 0 && cache.pending.empty()) break;
  }
  return app.read(s.board).ink_cache().tiles_rendered - before;
}

double frame_ms(gui::App& app, Side& s) {
  // The notify marks the board as changed so that the draw has work to do; it comes before the
  // clock is read and is not part of the result.
  s.board.update(app, [](scene::Board&, scene::Board::Cx& cx) { cx.notify(); });
  const double c0 = board_bench::thread_cpu_ms();
  (void)app.update_window(s.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
  return board_bench::thread_cpu_ms() - c0;
}

// The lambda holds a share of the class, so the Submitter may outlive the caller's pointer. Only
// reads by id succeed, and the id must be in this class, because at() throws for an unknown one;
// the other two calls answer with an error.
cloud_scene::ink::Submitter from_memory(std::shared_ptr<const ClassInk> ink) {
  return cloud_scene::ink::Submitter{
      [](std::string_view, Json) -> std::expected<Json, std::string> {
        return std::unexpected(std::string("read only"));
      },
      [ink](const Uuid& id) -> std::expected<Json, std::string> { return ink->contents.at(id); },
      [] -> std::expected<Json, std::string> { return std::unexpected(std::string("-")); },
  };
}

void run_ink_commit() {
  gui::App app({.manual_clock = true});
  auto ink = std::make_shared<const ClassInk>(make_class(kStrokes + kBatch));
  const auto before = state_of(*ink, kStrokes, 10);
  const auto after = state_of(*ink, kStrokes + kBatch, 11);
  std::vector<double> commit, rebuild, frame, list_ms, projection_ms, build_ms, plain;
  std::uint64_t tile_renders = 0;
  const auto document = from_memory(ink);
  for (int round = 0; round < 3; ++round) {
    Side a = open_scene_window(app);
    apply_until_read(app, a, before, document);
    app.run_until_idle(std::chrono::seconds(60));
    // Without this the frame measured after the commit would also paint the ink that was there
    // before. A count of zero tiles means that the board never drew its ink from them, so it is
    // reported as well.
    const std::uint64_t first_tiles = settle_tiles(app, a);
    if (app.read(a.board).ink_cache().fallback_paints != 0 || first_tiles == 0)
      std::fprintf(stderr, "ink_commit: the board's ink never settled into tiles\n");
    // Three frames are drawn and their times dropped, so that first-time costs do not fall into
    // the measured one.
    for (int i = 0; i < 3; ++i) frame_ms(app, a);
    commit.push_back(apply_until_read(app, a, after, document));
    frame.push_back(frame_ms(app, a));
    // The plain paint of the window in the same round, on the same clock.
    plain.push_back(bench::PaintReference(QSize(1300, 900)).frame_ms(5, bench::Timing::thread_cpu));
    // Overwritten in each round, so the printed count is that of the last round, unlike the
    // medians beside it.
    tile_renders = settle_tiles(app, a);
    if (app.read(a.board).model.doc.objects.size() != kStrokes + kBatch)
      std::fprintf(stderr, "ink_commit: the board does not hold every stroke\n");

    // Where the commit's time goes: the list applied again, one projection onto the board.
    a.scene.update(app, [&](CloudScene& scene, CloudScene::Cx& cx) {
      // The board already holds this state, so these figures show what going through the whole
      // list costs when nothing in it is new. The last step builds the objects once more and drops
      // them, to split their share from the projection's time.
      const double c0 = board_bench::thread_cpu_ms();
      scene.ink.apply_document_ink(after.scene_value());
      const double c1 = board_bench::thread_cpu_ms();
      scene.project_ink(cx);
      const double c2 = board_bench::thread_cpu_ms();
      const scene::Board& bd = cx.read(scene.board);
      (void)cloud_scene::ink::project(scene.ink, {bd.model.doc.objects, {}});
      build_ms.push_back(board_bench::thread_cpu_ms() - c2);
      list_ms.push_back(c1 - c0);
      projection_ms.push_back(c2 - c1);
    });
    Side b = open_scene_window(app);
    rebuild.push_back(apply_until_read(app, b, after, document));
    for (Side* done : {&a, &b}) app.close_window(done->window);
    app.run_until_idle();
  }
  const double commit_ms = bench::median(commit), rebuild_ms = bench::median(rebuild);
  const double frame_after = bench::median(frame);
  std::printf("ink commit of %d strokes on %d: %.2f ms; the same state built fresh %.2f ms\n",
              kBatch, kStrokes, commit_ms, rebuild_ms);
  std::printf(
      "of which the ink list applied %.2f ms, one projection onto the board %.2f ms "
      "(its objects built %.2f ms)\n",
      bench::median(list_ms), bench::median(projection_ms), bench::median(build_ms));
  std::printf(
      "first frame after the commit (the board's ink in tiles before it) %.2f ms; tile "
      "renders after it %llu\n",
      frame_after, static_cast<unsigned long long>(tile_renders));
  const double plain_ms = bench::median(plain);
  std::printf("plain paint of the window %.2f ms\n", plain_ms);
  bench::print_frame_vs_plain_paint("ink_commit_to_board_ms", commit_ms, 16.7, plain_ms);
  // The batch is 16 of 4,112 strokes, about 0.4 %, and may take a tenth of the full build; work
  // that grows with the whole class pushes the ratio up.
  bench::print_goal("ink_commit_vs_rebuild", commit_ms / rebuild_ms, 0.1, true);
  bench::print_frame_vs_plain_paint("ink_frame_after_commit_ms", frame_after, 16.7, plain_ms);
}

}  // namespace cloud_bench
