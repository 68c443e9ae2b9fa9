#pragma once
// The product window's built-in check driven as its runner drives it, against the local
// classroom service: the material fixtures made at test time, the driver's polls and probes, and
// one whole run of steps 0 to 22 for a fixture kind.
#include <fmt/format.h>
#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../media/fixture_video.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "desktop/product/check/room_steps.hpp"
#include "desktop/product/home_page.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Cx = ProductRoot::Cx;

// A material of each kind the check uploads, written at test time.
inline fs::path write_png(const fs::path& folder) {
  QImage image(320, 240, QImage::Format_ARGB32);
  image.fill(QColor(90, 140, 200));
  const fs::path file = folder / "fixture.png";
  image.save(QString::fromStdString(file.string()), "PNG");
  return file;
}

inline fs::path write_pdf(const fs::path& folder, int pages) {
  const fs::path file = folder / "fixture.pdf";
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setPageSize(QPageSize(QPageSize::A5));
  QPainter painter(&writer);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) writer.newPage();
    painter.drawText(200, 200, QString("第 %1 页").arg(page + 1));
  }
  painter.end();
  return file;
}

// Two seconds of moving picture and tone.
inline fs::path write_mp4(const fs::path& folder) {
  const fs::path file = folder / "fixture.mp4";
  if (!fixture_video::h264_aac(file, 320, 240, 2.0, 25)) ADD_FAILURE() << "ffmpeg made no MP4";
  return file;
}

// A courseware folder: its page at the root, with a script beside it.
inline fs::path write_courseware(const fs::path& folder) {
  const fs::path package = folder / "课件包";
  fs::create_directories(package / "js");
  std::ofstream(package / "index.html", std::ios::binary)
      << "<!doctype html><meta charset=\"utf-8\"><title>课件</title>"
         "<body style=\"background:#e8f0ff\"><h1>第一页</h1><script src=\"js/deck.js\"></script>";
  std::ofstream(package / "js" / "deck.js", std::ios::binary)
      << "document.body.dataset.ready = 'yes';\n";
  return package;
}

// A check's answer as a test's: its failure text shown.
inline ::testing::AssertionResult passed(const std::expected<void, std::string>& done) {
  if (done) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << done.error();
}

class ProductCheck : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    // A fresh teacher: no course, no lesson, no material in the studio.
    service.seed_studio(0, 50);
    ::unsetenv("WEXA_WEB_SCENE_TEST");
    folder = home.folder / "fixtures";
    fs::create_directories(folder);
  }
  void TearDown() override {
    ::unsetenv("WEXA_MATERIAL_FIXTURE");
    ProductFixture::TearDown();
    service.seed_studio(3, 2);  // the studio the service starts with
  }
  void start() {
    app.set_assets(::app::assets());
    open();
  }

  // One poll of the driver: the work runs, 50 ms pass on the window's clock (the class's own
  // thread keeps real time: a little of it passes too), the window is drawn.
  void poll() {
    (void)app.run_until_idle();
    std::this_thread::sleep_for(10ms);
    app.advance_clock(50ms);
    driver->draw();
  }
  // Polls `probe` as the driver does, at most `polls` times.
  template <class Probe>
  std::expected<bool, std::string> wait(Probe probe, int polls) {
    for (int i = 0; i < polls; ++i) {
      poll();
      auto answer = probe();
      if (!answer || *answer) return answer;
    }
    return false;
  }
  std::expected<void, std::string> settle(int step) {
    auto settled = wait([&] { return check::step_settled(app, window, root); }, 400);
    if (!settled) return std::unexpected(settled.error());
    if (!*settled)
      return std::unexpected(fmt::format("product UI step {} timeout: library {}", step,
                                         check::library_check_state(state(), app)));
    return {};
  }
  // The free board sub-check without its board edits: solo, left as it is, in no list, opened
  // again, ended, cleared.
  std::expected<void, std::string> free_board_check() {
    auto board = [&](const char* label) -> std::expected<void, std::string> {
      auto held = wait([&] { return check::free_board_settled(app, window, root); }, 1200);
      if (!held) return std::unexpected(held.error());
      if (!*held) return std::unexpected(fmt::format("free board: {} timeout", label));
      return {};
    };
    auto closed = [&](const char* label) -> std::expected<void, std::string> {
      auto shut = wait([&] { return check::classroom_closed(app, window, root); }, 400);
      if (!shut) return std::unexpected(shut.error());
      if (!*shut) return std::unexpected(fmt::format("free board: {} did not close it", label));
      return board(label);
    };
    if (auto b = board("sending"); !b) return b;
    if (!state().classroom) return std::unexpected(std::string("the free board did not open"));
    if (auto kept = board_strokes(); kept != 0u)
      return std::unexpected(fmt::format("a fresh free board holds {} strokes", kept));
    // Two edits through the live room: two pen strokes, each sent before the next.
    for (int edit = 0; edit < 2; ++edit) {
      draw_stroke();
      if (auto b = board("an edit"); !b) return b;
    }
    if (auto drawn = board_strokes(); drawn != 2u)
      return std::unexpected(fmt::format("free board: {} strokes after two edits", drawn));
    const std::string lesson = free_board_lesson();
    if (lesson.empty()) return std::unexpected(std::string("the free board's lesson"));
    course = app.read(app.read(*state().classroom).live_document).course_id;
    if (auto left = check::leave_free_board(app, window, root, false); !left) return left;
    if (auto c = closed("leaving as it is"); !c) return c;
    auto listed = check::free_board_listed(app, window, root);
    if (!listed) return std::unexpected(listed.error());
    if (listed->first || listed->second)
      return std::unexpected(std::string("no list shows the free board's course or lesson"));
    // The board's lesson joined again: its class was left open, with what was drawn.
    reenter(lesson);
    if (auto b = board("reopening"); !b) return b;
    if (auto kept = board_strokes(); kept != 2u)
      return std::unexpected(fmt::format("free board: {} strokes kept after leaving", kept));
    if (auto ended = check::leave_free_board(app, window, root, true); !ended) return ended;
    if (auto c = closed("clearing"); !c) return c;
    // Ending cleared it: joined again, the lesson opens a new, empty class.
    reenter(lesson);
    if (auto b = board("joining after the end"); !b) return b;
    if (auto cleared = board_strokes(); cleared != 0u)
      return std::unexpected(fmt::format("free board: {} strokes after ending it", cleared));
    if (auto ended = check::leave_free_board(app, window, root, true); !ended) return ended;
    return closed("ending the empty board");
  }
  // The free board's lesson: the last one whose class was looked up when joining.
  std::string free_board_lesson() {
    constexpr std::string_view kLessons = "/lessons/", kActive = "/active-session";
    std::string lesson;
    for (const Json& r : service.requests()) {
      const std::string path = r.value("path", "");
      const auto at = path.find(kLessons);
      if (at == std::string::npos || !path.ends_with(kActive)) continue;
      const auto from = at + kLessons.size();
      lesson = path.substr(from, path.size() - kActive.size() - from);
    }
    return lesson;
  }
  // Joins the free board's lesson again as the free board joins it: alone, opening it if need be.
  void reenter(const std::string& lesson) {
    with_root([&](ProductRoot& r, Cx& cx) {
      r.run_task(
          "正在打开自由白板…",
          [open = r.realtime_opener, client = *r.client, studio = *r.tenant_id(),
           device = r.device_id, lesson, course = course]() -> ProductTaskResult {
            control::room::JoinRequest request{studio, lesson, true, device, true, false};
            auto room = control::room::RoomClient::join(open, client, request);
            if (!room) return std::unexpected(std::move(room.error()));
            return RoomJoined{std::move(*room), check::kFreeBoardTitle, course, std::nullopt};
          },
          cx);
    });
  }
  // The open class's confirmed strokes (none without a class).
  std::size_t board_strokes() {
    if (!state().classroom) return 0;
    const auto& view = app.read(*state().classroom);
    return app.read(view.live_document).ink.confirmed().size();
  }
  // One pen stroke on the open class's board, as the room's check hooks draw it.
  void draw_stroke() {
    with_root([](ProductRoot& r, Cx& cx) {
      for (std::uint64_t step : {0u, 10u, 20u, 30u, 51u})
        cx.update(*r.classroom,
                  [&](ClassView& v, ClassView::Cx& c) { v.draw_test_stroke(step, c); });
    });
  }
  // Steps `first` to `last` with the driver's follow-ups; the "PRODUCT_UI_STEP_OK {}" lines.
  std::expected<void, std::string> run_steps(int first, int last) {
    for (int step = first; step <= last; ++step) {
      if (auto done = check::run_step(app, window, root, step); !done) return done;
      if (auto settled = settle(step); !settled) return settled;
      lines.push_back(fmt::format("PRODUCT_UI_STEP_OK {}", step));
      // The driver's pictures after the library's steps 2 and 5, kept to be looked at.
      if (const char* shots = std::getenv("WEXA_UI_SHOT_DIR");
          shots && (step == 14 || step == 17)) {
        for (int i = 0; i < 12; ++i) poll();
        driver->save_png(
            fmt::format("{}/{}.png", shots, step == 14 ? "library-grid" : "library-preview"));
      }
      if (step == 1 || step == 7)
        if (auto home = check::check_home(app, window, root, step); !home) return home;
      if (step == 6)
        if (auto board = free_board_check(); !board) return board;
      if (step == 21) {
        auto shown = wait(
            [&] {
              return check::recent_material_shown(app, window, root, check::kRenamedMaterial);
            },
            200);
        if (!shown) return std::unexpected(shown.error());
        if (!*shown)
          return std::unexpected(
              fmt::format("{} is not under 最近添加的素材", check::kRenamedMaterial));
      }
    }
    return {};
  }
  const ::library::LibraryView* library_view() {
    return state().library_entity ? &app.read(*state().library_entity) : nullptr;
  }

  fs::path folder;
  std::vector<std::string> lines;
  std::string course;  // the free board's
  // The material of a fixture kind, written at test time.
  fs::path write_fixture(const std::string& name) {
    if (name == "pdf") return write_pdf(folder, 4);
    if (name == "mp4") return write_mp4(folder);
    if (name == "courseware") return write_courseware(folder);
    return write_png(folder);
  }
  // Steps 0 to 22 with one fixture kind, with the driver's probes, then the class's own steps:
  // its stages, its side panels.
  void run_kind(const std::string& name) {
    ::setenv("WEXA_MATERIAL_FIXTURE", write_fixture(name).c_str(), 1);
    start();
    // Up to the viewer step, to look at the page it shows.
    auto done = run_steps(0, 17);
    ASSERT_TRUE(done) << done.error();
    const auto* view = library_view();
    ASSERT_TRUE(view && view->preview.viewer);
    if (name == "pdf") {
      // Four pages: the next step turns to the second and checks it is shown.
      const auto* pdf = std::get_if<::library::shown::Pdf>(&view->preview.viewer->shown);
      ASSERT_TRUE(pdf);
      EXPECT_EQ(pdf->document.pages.size(), 4u);
      EXPECT_EQ(pdf->page, 0u);
    } else if (name == "mp4") {
      EXPECT_TRUE(std::holds_alternative<::library::shown::Video>(view->preview.viewer->shown));
    } else if (name == "courseware") {
      EXPECT_TRUE(std::holds_alternative<::library::shown::Web>(view->preview.viewer->shown));
    } else {
      EXPECT_TRUE(std::holds_alternative<::library::shown::Image>(view->preview.viewer->shown));
    }
    done = run_steps(18, 22);
    ASSERT_TRUE(done) << done.error();
    ASSERT_EQ(lines.size(), 23u);
    for (int step = 0; step < 23; ++step)
      EXPECT_EQ(lines[step], fmt::format("PRODUCT_UI_STEP_OK {}", step));
    // Step 22 entered without the question; the library has closed itself.
    EXPECT_TRUE(state().classroom);
    EXPECT_FALSE(state().pending_lesson_entry);
    EXPECT_FALSE(state().library_entity);
    EXPECT_EQ(state().recent_materials.front().asset.name, "改名后的素材");
    // The class opened in 暖场 with the preparation just published, and its side panels open,
    // switch and close.
    const auto teacher = *state().classroom;
    // The room view loads the class's stages itself, and a class no one moved opens in 暖场:
    // load the preparation just published again.
    using model::preparation::LessonStage;
    const auto board = [&](auto change) {
      with_root([&](ProductRoot&, Cx& cx) {
        cx.update(
            app.read(teacher).live_document,
            [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) { change(s, c); });
      });
    };
    board([](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
      s.refresh_stage(c);
      s.load_lesson_preparation(c);
    });
    const auto stages_ready = [&] {
      return wait([&] { return check::teacher_stages_ready(app, window, teacher); }, 200);
    };
    const auto ready = stages_ready();
    EXPECT_TRUE(ready && *ready) << (ready ? "not ready" : ready.error());
    board([](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
      s.set_stage(LessonStage::review, c);
    });
    EXPECT_EQ(check::teacher_stages_ready(app, window, teacher), false);
    // 温故 is what the service now keeps: read back, the class stays there.
    board([](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) { s.refresh_stage(c); });
    EXPECT_EQ(stages_ready(), false);
    EXPECT_EQ(app.read(app.read(teacher).live_document).lesson.stage, LessonStage::review);
    using room::SidePanel;
    for (auto [code, panel] :
         {std::pair(101, SidePanel::Members), std::pair(102, SidePanel::Messages),
          std::pair(103, SidePanel::None)}) {
      ASSERT_TRUE(passed(check::run_room_action(app, window, root, code)));
      EXPECT_EQ(app.read(teacher).panel, panel) << code;
    }
    // Closing while the members panel is open switches to the chat instead: the room stops.
    ASSERT_TRUE(passed(check::run_room_action(app, window, root, 101)));
    EXPECT_EQ(check::run_room_action(app, window, root, 103),
              std::unexpected(std::string("assertion failed: self.panel.is_none()")));
    EXPECT_EQ(app.read(teacher).panel, SidePanel::Messages);
  }
};

}  // namespace product::testing
