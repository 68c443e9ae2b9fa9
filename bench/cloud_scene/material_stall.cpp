/*
 * Puts one PDF and one JPEG on a board through the snapshot and load path of CloudScene and times
 * what the UI thread spends. The loader hook is replaced first, then the snapshot naming both
 * materials is applied, and the board is made to draw in a loop until both show up in the scene's
 * maps. Turns are timed in thread CPU time and the load in wall time. The same two loads then run
 * directly on this thread for comparison.
 */
#include "material_stall.hpp"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board_window.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "ink_commit.hpp"
#include "reference.hpp"
#include "rounds.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_bench {

namespace {

using base::json::Json;
using cloud_scene::CloudScene;

// Ids of kind 0: "00000000-0000-4000-8000-{n}".
std::string id_text(int n) {
  return cloud_bench::id_text(0, n);
}

// The gradients wrap every 256 pixels, so the picture has detail all over. At 6000 by 4000 it is
// 24 million pixels, or 96 MB once decoded to 32 bits.
std::vector<std::uint8_t> big_jpeg() {
  QImage image(6000, 4000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x % 256, y % 256, (x + y) % 256);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return {bytes.begin(), bytes.end()};
}

// One n gives a material its whole set of ids: n = 1 has id 1, asset version 101, manifest 201 and
// source item 401. Snapshot id 300 is shared by both materials.
Json material(int n, Json at) {
  return Json{{"id", id_text(n)},
              {"assetVersionId", id_text(100 + n)},
              {"manifestId", id_text(200 + n)},
              {"sourcePreparationSnapshotId", id_text(300)},
              {"sourceItemId", id_text(400 + n)},
              {"placement", std::move(at)},
              {"sceneRevision", "1"},
              {"label", "素材"}};
}

}  // namespace

StallFigures material_load_stall(gui::App& app) {
  // Both files are built before any clock starts. They are held by shared pointer, so the loader's
  // copies of the captures do not copy the bytes.
  const auto pdf = std::make_shared<const std::vector<std::uint8_t>>(
      test_pdf::make(1, 600, 760, false, 60u << 20));
  const auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(big_jpeg());
  const Json pdf_manifest{{"kind", "pdf"}, {"pages", Json::array({{{"pageId", id_text(500)}}})}};
  const Json jpeg_manifest{{"kind", "image"}};
  cloud_scene::ContentSources sources{nullptr, {}, {}};

  gui::Entity<scene::Board> board;
  auto window = board_bench::open_board_window(app, board);
  auto scene = app.new_entity<CloudScene>(
      [&](CloudScene::Cx& cx) { return CloudScene::make(board, "course", cx); });
  scene.update(app, [&](CloudScene& s, CloudScene::Cx&) {
    // The downloads are left out: the bytes are at hand, the rest is the real load.
    s.load_board_material = [=](const cloud_scene::MaterialLoadRequest& r) {
      // Asset version 101 is that of material 1, the PDF; any other request gets the JPEG.
      const bool is_pdf = r.asset_version.to_string() == id_text(101);
      return cloud_scene::content_of(is_pdf ? pdf_manifest : jpeg_manifest, is_pdf ? *pdf : *jpeg,
                                     r.title, r.near, sources);
    };
  });
  // The two placements lie side by side: the PDF spans x 40 to 460 and the photo starts at 500, so
  // neither covers the other.
  const Json at1{{"x", 40}, {"y", 40}, {"width", 420}, {"height", 540}, {"zIndex", 0}};
  const Json at2{{"x", 500}, {"y", 40}, {"width", 600}, {"height", 400}, {"zIndex", 1}};
  const Json snapshot{{"revision", "1"},
                      {"materials", Json::array({material(1, at1), material(2, at2)})},
                      {"liveVideos", Json::array()}};
  const control::room::RoomHandle handle{
      nullptr,      *control::ControlClient::create("https://classroom.example.com"),
      id_text(901), id_text(902),
      id_text(900), "1"};
  // Both maps are keyed by asset version, not by material id: 101 for the PDF and 102 for the
  // photo.
  const auto arrived = [&] {
    return app.read(scene).images.contains(base::Uuid::parse(id_text(102)).value()) &&
           app.read(scene).pdf_pages.contains(base::Uuid::parse(id_text(101)).value());
  };
  // One turn: the board asks for a frame, the app runs what is ready and draws it. Timed by the
  // UI thread's own time, so the other work of the shared machine does not count.
  const auto turn = [&] {
    const double start = board_bench::thread_cpu_ms();
    // Without the notify a turn with nothing new would draw no frame, and the figures would miss
    // the cost of drawing.
    board.update(app, [](scene::Board&, scene::Board::Cx& cx) { cx.notify(); });
    app.run_until_parked();
    return board_bench::thread_cpu_ms() - start;
  };
  StallFigures out;
  const auto begin = std::chrono::steady_clock::now();
  {
    // Applying the snapshot runs on the UI thread as well, so its time is the first candidate for
    // the longest turn.
    const double start = board_bench::thread_cpu_ms();
    scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.apply_snapshot(handle, true, Json{{"id", id_text(1000)}, {"version", "1"}}, Json::array(),
                       nullptr, snapshot, cx);
    });
    out.longest_ms = board_bench::thread_cpu_ms() - start;
  }
  // Gives up after 20,000 turns, which is at least 20 seconds of sleeping. The sleep leaves time
  // for work off this thread and adds next to nothing to the CPU time of a turn.
  for (int i = 0; i < 20000 && !arrived(); ++i) {
    out.longest_ms = std::max(out.longest_ms, turn());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 30; ++i) out.longest_ms = std::max(out.longest_ms, turn());  // pages render
  // Wall time from before the snapshot, so the sleeps and the thirty turns above are in it.
  out.load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  // A load that never finished is only reported; the figures are still filled in and returned.
  if (!arrived()) std::fprintf(stderr, "the materials never arrived\n");
  std::vector<double> settled;
  // The same turn once the loads are over, as the base to hold the longest turn against.
  for (int i = 0; i < 30; ++i) settled.push_back(turn());
  out.median_ms = bench::median(settled);
  out.on_thread_ms = bench::on_thread_ms(
      [&] {
        (void)cloud_scene::content_of(pdf_manifest, *pdf, "素材", true, sources);
        (void)cloud_scene::content_of(jpeg_manifest, *jpeg, "素材", true, sources);
      },
      3, bench::Timing::thread_cpu);
  app.close_window(window);
  app.run_until_idle();
  return out;
}

}  // namespace cloud_bench
