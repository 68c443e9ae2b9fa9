/*
 * Builds a class with strokes, materials and texts, brings its view to rest in one window, and
 * compares the CPU time of asking whether it is settled with that of writing its status record.
 * The order matters: the picture loader is set before the state is applied, the manual clock is
 * then stepped until the pictures are in, and a few frames are drawn before the first question.
 * Both costs are taken in the same rounds, and their medians are printed against two goals.
 */
#include "settled_check.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "board_window.hpp"
#include "desktop/check_support/failure.hpp"
#include "goal.hpp"
#include "ink_commit.hpp"
#include "rounds.hpp"

namespace cloud_bench {

namespace {

using base::json::Json;
using cloud_scene::CloudScene;

constexpr int kStrokes = 4096;
constexpr int kMaterials = 128;
constexpr int kTexts = 512;
// Calls per timed stretch; one call alone may be too short to time well.
constexpr int kPolls = 50;

// The ink class with its materials and texts beside the strokes.
control::room::RoomState full_class(const ClassInk& ink) {
  // Starts from the strokes and adds the rest to a copy of the scene, which replaces the shared,
  // constant one at the end.
  control::room::RoomState state = state_of(ink, kStrokes, 10);
  Json scene = state.scene_value();
  // Materials stand 16 to a row, 70 apart across and 90 down. Number 127 is in column 15 of row 7,
  // at x 1070 and y 650. At 60 by 45 they never overlap.
  for (int i = 0; i < kMaterials; ++i) {
    scene["materials"].push_back(
        Json{{"id", id_text(1, i)},
             {"assetVersionId", id_text(2, i)},
             {"manifestId", id_text(3, i)},
             {"sourcePreparationSnapshotId", id_text(4, 0)},
             {"sourceItemId", id_text(5, i)},
             {"placement", Json{{"x", 20.0f + static_cast<float>(i % 16) * 70.0f},
                                {"y", 20.0f + static_cast<float>(i / 16) * 90.0f},
                                {"width", 60.0f},
                                {"height", 45.0f},
                                {"zIndex", i}}},
             {"sceneRevision", "1"},
             {"label", "素材"},
             {"manifest", {{"kind", "image"}}}});
  }
  for (int i = 0; i < kTexts; ++i)
    scene["texts"].push_back(Json{{"id", id_text(8, i)}, {"revision", "1"}, {"text", "你好"}});
  state.scene = std::make_shared<const Json>(std::move(scene));
  return state;
}

// 64 by 48 has the same 4:3 shape as the 60 by 45 placements.
gui::Image small_picture() {
  QImage image(64, 48, QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  return gui::ImageData::from_qimage(image);
}

// The check's answer; a failure is printed and counts as not settled.
bool settled(gui::App& app, SceneWindow& s) {
  // The check can fail as well as say no; both come back as false, and only a failure prints its
  // sentence.
  return s.scene.update(app, [](CloudScene& scene, CloudScene::Cx& cx) {
    const auto answer = check_support::caught([&] { return scene.is_settled(cx); });
    if (!answer) std::fprintf(stderr, "settled check: %s\n", answer.error().sentence.c_str());
    return answer && *answer;
  });
}

}  // namespace

void run_settled_check() {
  // With a manual clock, time passes only where advance_clock is called, so no refresh falls
  // inside the timed loops by itself.
  gui::App app({.manual_clock = true});
  const auto ink = std::make_shared<const ClassInk>(make_class(kStrokes));
  const auto state = full_class(*ink);
  const gui::Image picture = small_picture();
  SceneWindow s = open_scene_window(app);
  s.scene.update(app, [&](CloudScene& scene, CloudScene::Cx&) {
    // Each request is answered at once with the same picture, so neither network nor decoding
    // takes part.
    scene.load_board_material = [picture](const cloud_scene::MaterialLoadRequest&) {
      return cloud_scene::MaterialLoadResult{std::nullopt,
                                             cloud_scene::loaded::Picture{picture, picture}};
    };
  });
  apply_until_read(app, s, state, from_memory(ink));
  // The materials load one per refresh.
  for (int i = 0; i < 4 * kMaterials && app.read(s.scene).images.size() < kMaterials; ++i) {
    // One poll interval per step. The loop ends as soon as all 128 pictures are in, and after 512
    // steps at the latest.
    app.advance_clock(cloud_scene::kPollInterval);
    app.run_until_idle(std::chrono::seconds(10));
  }
  // Frames are drawn and their follow-up work is run out before the check is asked, so that the
  // rounds below do not measure a view still filling its caches.
  for (int i = 0; i < 3; ++i) {
    frame_ms(app, s);
    app.run_until_idle(std::chrono::seconds(30));
  }
  // The answer is printed with the sizes of the class but does not stop the run; read the figures
  // below together with it.
  const bool at_rest = settled(app, s);
  const auto& cache = app.read(s.board).ink_cache();
  std::printf(
      "settled class: %zu board objects, %zu pictures, settled %s; ink cache %zu "
      "tessellations, %zu meshes\n",
      app.read(s.board).model.doc.objects.size(), app.read(s.scene).images.size(),
      at_rest ? "yes" : "no", cache.tessellations.size(), cache.meshes.size());

  std::vector<double> check, status;
  std::size_t status_bytes = 0;
  // Each round times the checks and then the records, so a slow spell of the machine touches both
  // sides of the ratio.
  for (int round = 0; round < 7; ++round) {
    const double c0 = bench::thread_cpu_seconds();
    // Every poll enters the scene through its own update, and that cost counts as part of the
    // check.
    for (int i = 0; i < kPolls; ++i) (void)settled(app, s);
    const double c1 = bench::thread_cpu_seconds();
    s.scene.update(app, [&](CloudScene& scene, CloudScene::Cx&) {
      // The record is written out as text too, and adding up the sizes keeps the result in use.
      for (int i = 0; i < kPolls; ++i) status_bytes += scene.status_json().dump().size();
    });
    const double c2 = bench::thread_cpu_seconds();
    // Seconds for 50 calls become milliseconds for one: 0.1 s gives 2 ms.
    check.push_back((c1 - c0) * 1e3 / kPolls);
    status.push_back((c2 - c1) * 1e3 / kPolls);
  }
  const double check_ms = bench::median(check), status_ms = bench::median(status);
  // Seven rounds of 50 make 350 records; the 7 here must follow the number of rounds above.
  std::printf("settled check %.4f ms, status record %.4f ms (%zu bytes a record)\n", check_ms,
              status_ms, status_bytes / (7 * kPolls));
  bench::print_goal("cloud_settled_check_ms", check_ms, 8, true);
  // A ratio, so it depends less on the machine's speed than the limit in milliseconds: a check may
  // cost up to ten status records.
  bench::print_goal("cloud_settled_vs_status", check_ms / status_ms, 10, true);
  app.close_window(s.window);
  app.run_until_idle();
}

}  // namespace cloud_bench
