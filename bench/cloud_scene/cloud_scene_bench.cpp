// The shared board view at the shared document's limits (128 materials, 128 live videos, 512
// texts) in one offscreen window: the idle refresh pass against the pass that first pushes the
// class to a fresh board, and a room state with one material moved against the same state
// applied to a fresh scene and board, each pair timed in turns by the UI thread's own time; then
// the UI thread's longest turn while large materials load, a picture shared into a class
// until the student's board shows it, a courseware commit and a PDF page turn until the
// student follows (follow.cpp), the class's shared ink (ink_commit.cpp) and the settled check of
// a class at rest (settled_check.cpp).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board_change.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/native/web/engine.hpp"
#include "goal.hpp"
#include "ink_commit.hpp"
#include "ink_handoff.hpp"
#include "material_stall.hpp"
#include "reference.hpp"
#include "settled_check.hpp"
#if PELU_BENCH_WITH_SERVICE
#include "follow.hpp"
#include "share_to_student.hpp"
#endif
#include "rounds.hpp"
#include "scene_window.hpp"

namespace {

using base::json::Json;
using cloud_scene::CloudScene;

using cloud_bench::id_text;

Json placement(int n, float shift) {
  return Json{{"x", 20.0f + static_cast<float>(n % 16) * 70.0f + shift},
              {"y", 20.0f + static_cast<float>(n / 16) * 90.0f},
              {"width", 60.0f},
              {"height", 45.0f},
              {"zIndex", n}};
}

// The class; `moved` shifts material 0 and raises the revision.
control::room::RoomState class_state(bool moved, std::uint64_t revision,
                                     std::uint64_t scene_revision = 0) {
  Json materials = Json::array();
  for (int i = 0; i < 128; ++i) {
    materials.push_back(Json{{"id", id_text(1, i)},
                             {"assetVersionId", id_text(2, i)},
                             {"manifestId", id_text(3, i)},
                             {"sourcePreparationSnapshotId", id_text(4, 0)},
                             {"sourceItemId", id_text(5, i)},
                             {"placement", placement(i, moved && i == 0 ? 7.0f : 0.0f)},
                             {"sceneRevision", moved && i == 0 ? "3" : "1"},
                             {"label", "素材"},
                             {"manifest", {{"kind", "image"}}}});
  }
  Json videos = Json::array();
  Json participants = Json::array();
  for (int i = 0; i < 128; ++i) {
    videos.push_back(Json{{"id", id_text(6, i)},
                          {"participantId", id_text(7, i)},
                          {"placement", placement(i, 600)},
                          {"sceneRevision", "1"}});
    participants.push_back(Json{
        {"id", id_text(7, i)}, {"version", "1"}, {"status", "present"}, {"canPublishVideo", true}});
  }
  Json texts = Json::array();
  for (int i = 0; i < 512; ++i)
    texts.push_back(Json{{"id", id_text(8, i)}, {"revision", "1"}, {"text", "你好"}});
  control::room::RoomState state;
  state.revision = revision;
  state.participant = Json{{"id", id_text(7, 0)}, {"version", "1"}, {"role", "teacher"}};
  state.document = std::make_shared<const Json>(Json{{"participants", participants}});
  const std::string scene_text =
      scene_revision ? std::to_string(scene_revision) : std::string(moved ? "3" : "2");
  state.scene = std::make_shared<const Json>(Json{{"revision", scene_text},
                                                  {"materials", materials},
                                                  {"liveVideos", videos},
                                                  {"texts", texts}});
  return state;
}

using Board = cloud_bench::SceneWindow;

Board fresh(gui::App& app) {
  return cloud_bench::open_scene_window(app);
}

double timed(const std::function<void()>& work) {
  const double start = bench::thread_cpu_seconds();
  work();
  return bench::thread_cpu_seconds() - start;
}

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The courseware pages of the follow run need the browser engine set up before the
  // application object (it refuses to run as root with its sandbox).
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  native::web::prepare_engine();
  // For the follow run alone: CLOUD_BENCH_FOLLOW_ONLY.
#if PELU_BENCH_WITH_SERVICE
  if (std::getenv("CLOUD_BENCH_FOLLOW_ONLY")) {
    cloud_bench::run_follow();
    return 0;
  }
#endif
  // For a profile of the settled check: CLOUD_BENCH_SETTLED_ONLY runs that part alone.
  if (std::getenv("CLOUD_BENCH_SETTLED_ONLY")) {
    cloud_bench::run_settled_check();
    return 0;
  }
  // For a profile of the shared ink's commit: CLOUD_BENCH_INK_ONLY runs that part alone.
  if (std::getenv("CLOUD_BENCH_INK_ONLY")) {
    cloud_bench::run_ink_commit();
    return 0;
  }
  gui::App app({.manual_clock = true});
  const auto base_state = class_state(false, 1);
  const auto moved_state = class_state(true, 2);
  std::vector<double> idle, push, move, whole;
  for (int round = 0; round < 7; ++round) {
    // The first pass over a replica that holds the class, then an idle pass.
    Board a = fresh(app);
    a.scene.update(app, [&](CloudScene& s, CloudScene::Cx&) {
      s.teacher = true;
      s.replica.apply_snapshot(*model::board::Snapshot::from_value(base_state.scene_value()));
    });
    push.push_back(timed([&] {
      a.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.sync_from_document(cx); });
    }));
    idle.push_back(timed([&] {
      a.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.sync_from_document(cx); });
    }));
    // For a profile of the idle pass: CLOUD_BENCH_IDLE_REPEAT more passes in the first round.
    if (const char* repeat = std::getenv("CLOUD_BENCH_IDLE_REPEAT"); repeat && round == 0) {
      for (int i = std::atoi(repeat); i > 0; --i)
        a.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.sync_from_document(cx); });
    }
    if (a.scene.update(app, [](CloudScene& s, CloudScene::Cx&) { return s.pushes.objects; }) != 1)
      std::fprintf(stderr, "the idle pass pushed the objects again\n");

    // One material moved against the whole state on a fresh scene and board.
    Board b = fresh(app);
    b.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.apply_room_state(base_state, std::nullopt, cx);
    });
    move.push_back(timed([&] {
      b.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
        s.apply_room_state(moved_state, std::nullopt, cx);
      });
    }));
    // For a profile of the one-move state: CLOUD_BENCH_MOVE_REPEAT states, each one move away
    // from the one before, then the program stops.
    if (const char* repeat = std::getenv("CLOUD_BENCH_MOVE_REPEAT"); repeat && round == 0) {
      std::vector<control::room::RoomState> states;
      for (int i = 0; i < std::atoi(repeat); ++i)
        states.push_back(class_state(i % 2 == 0, 10 + i, 10 + i));
      // Each state in an update of its own, as the timed one, so that what the update's end
      // runs is in the profile too.
      for (const auto& state : states)
        b.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
          s.apply_room_state(state, std::nullopt, cx);
        });
      return 0;
    }
    Board c = fresh(app);
    whole.push_back(timed([&] {
      c.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
        s.apply_room_state(moved_state, std::nullopt, cx);
      });
    }));
    for (Board* done : {&a, &b, &c}) app.close_window(done->window);
    app.run_until_idle();
  }
  const double idle_ms = bench::median(idle) * 1e3, push_ms = bench::median(push) * 1e3;
  const double move_ms = bench::median(move) * 1e3, whole_ms = bench::median(whole) * 1e3;
  std::printf("refresh idle %.3f ms, first push %.3f ms\n", idle_ms, push_ms);
  std::printf("snapshot one move %.3f ms, whole state on a fresh scene %.3f ms\n", move_ms,
              whole_ms);
  bench::print_goal("cloud_refresh_idle_vs_push", idle_ms / push_ms, 0.02, true);
  bench::print_goal("cloud_snapshot_one_move_ratio", move_ms / whole_ms, 0.2, true);

  // A 60 MiB PDF and a 6000 × 4000 photo load, cache and attach while the board keeps drawing;
  // the longest UI-thread turn against the turn of the same loop once they are there.
  const auto stall = cloud_bench::material_load_stall(app);
  // Today's figure of both loads straight on the UI thread: 578 ms of its time at load 19.
  constexpr double kLoadOnThreadQuietMs = 578;
  std::printf(
      "material load: longest UI turn %.2f ms, settled turn %.2f ms, loaded in %.0f ms (both "
      "loaded straight on the UI thread %.1f ms)\n",
      stall.longest_ms, stall.median_ms, stall.load_ms, stall.on_thread_ms);
  bench::print_vs_reference("material_load_ui_stall_ms", stall.longest_ms, 8, bench::kOnThread,
                            stall.on_thread_ms, kLoadOnThreadQuietMs);

#if PELU_BENCH_WITH_SERVICE
  // A 2 MB picture from the teacher's send until the student's board shows it, over the local
  // service: the median of five.
  const auto shares = cloud_bench::share_to_student_ms(5);
  if (shares.empty()) {
    std::printf("share to student: the class could not be set up\n");
  } else {
    std::printf("share to student: %zu pictures, median %.0f ms\n", shares.size(),
                bench::median(shares));
    bench::print_goal("share_to_student_ms", bench::median(shares), 1000, true);
  }
  cloud_bench::run_ink_handoff();
  cloud_bench::run_follow();
#endif
  cloud_bench::run_ink_commit();
  cloud_bench::run_board_change();
  cloud_bench::run_settled_check();
  return 0;
}
