// The product window's built-in check against the local classroom service: steps 0 to 22 in
// order with the driver's waits and probes, each material fixture kind, and the failure texts
// when the state a step relies on is broken on purpose.
#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/rfc3339.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "desktop/product/home_page.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Cx = ProductRoot::Cx;

// A material of each kind the check uploads, written at test time.
fs::path write_png(const fs::path& folder) {
  QImage image(320, 240, QImage::Format_ARGB32);
  image.fill(QColor(90, 140, 200));
  const fs::path file = folder / "fixture.png";
  image.save(QString::fromStdString(file.string()), "PNG");
  return file;
}

fs::path write_pdf(const fs::path& folder, int pages) {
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

// A check's answer as a test's: its failure text shown.
::testing::AssertionResult passed(const std::expected<void, std::string>& done) {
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
                                         state().library_check_state(app)));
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
    if (auto left = check::leave_free_board(app, window, root, false); !left) return left;
    if (auto c = closed("leaving as it is"); !c) return c;
    auto listed = check::free_board_listed(app, window, root);
    if (!listed) return std::unexpected(listed.error());
    if (listed->first || listed->second)
      return std::unexpected(std::string("no list shows the free board's course or lesson"));
    with_root([](ProductRoot& r, Cx& cx) { r.open_free_board(cx); });
    if (auto b = board("reopening"); !b) return b;
    if (auto ended = check::leave_free_board(app, window, root, true); !ended) return ended;
    return closed("clearing");
  }
  // Steps `first` to `last` with the driver's follow-ups; the "PRODUCT_UI_STEP_OK {}" lines.
  std::expected<void, std::string> run_steps(int first, int last) {
    for (int step = first; step <= last; ++step) {
      if (auto done = check::run_step(app, window, root, step); !done) return done;
      if (auto settled = settle(step); !settled) return settled;
      lines.push_back(fmt::format("PRODUCT_UI_STEP_OK {}", step));
      // The driver's pictures after the library's steps 2 and 5, kept to be looked at.
      if (const char* shots = std::getenv("WEXA_UI_SHOT_DIR"); shots && (step == 14 || step == 17)) {
        for (int i = 0; i < 12; ++i) poll();
        driver->save_png(fmt::format("{}/{}.png", shots, step == 14 ? "library-grid" : "library-preview"));
      }
      if (step == 1 || step == 7)
        if (auto home = check::check_home(app, window, root, step); !home) return home;
      if (step == 6)
        if (auto board = free_board_check(); !board) return board;
      if (step == 21) {
        auto shown = wait([&] {
          return check::recent_material_shown(app, window, root, check::kRenamedMaterial);
        }, 200);
        if (!shown) return std::unexpected(shown.error());
        if (!*shown)
          return std::unexpected(fmt::format("{} is not under 最近添加的素材", check::kRenamedMaterial));
      }
    }
    return {};
  }
  const ::library::LibraryView* library_view() {
    return state().library_entity ? &app.read(*state().library_entity) : nullptr;
  }

  fs::path folder;
  std::vector<std::string> lines;
};

// Every step settles within its polls, the probes hold, and the lines name every step; a PDF of
// four pages ends the viewer step on its second page, a picture turns none.
TEST_F(ProductCheck, StepsZeroToTwentyTwoWithEachFixtureKind) {
  struct Kind {
    const char* name;
    std::function<fs::path(const fs::path&)> write;
  };
  const Kind kinds[] = {{"png", write_png},
                        {"pdf", [](const fs::path& f) { return write_pdf(f, 4); }}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (std::string(kind.name) != "png") {
      // A fresh teacher for the next run.
      TearDown();
      SetUp();
      lines.clear();
    }
    ::setenv("WEXA_MATERIAL_FIXTURE", kind.write(folder).c_str(), 1);
    start();
    // Up to the viewer step, to look at the page it shows.
    auto done = run_steps(0, 17);
    ASSERT_TRUE(done) << done.error();
    const auto* view = library_view();
    ASSERT_TRUE(view && view->viewer);
    if (std::string(kind.name) == "pdf") {
      // Four pages: the next step turns to the second and checks it is shown.
      const auto* pdf = std::get_if<::library::shown::Pdf>(&view->viewer->shown);
      ASSERT_TRUE(pdf);
      EXPECT_EQ(pdf->document.pages.size(), 4u);
      EXPECT_EQ(pdf->page, 0u);
    } else {
      EXPECT_TRUE(std::holds_alternative<::library::shown::Image>(view->viewer->shown));
    }
    done = run_steps(18, 22);
    ASSERT_TRUE(done) << done.error();
    ASSERT_EQ(lines.size(), 23u);
    for (int step = 0; step < 23; ++step) EXPECT_EQ(lines[step], fmt::format("PRODUCT_UI_STEP_OK {}", step));
    // Step 22 entered without the question; the library has closed itself.
    EXPECT_TRUE(state().classroom);
    EXPECT_FALSE(state().pending_lesson_entry);
    EXPECT_FALSE(state().library_entity);
    EXPECT_EQ(state().recent_materials.front().asset.name, "改名后的素材");
  }
}

TEST_F(ProductCheck, StepsFailWithTheirTextsWhenTheStateIsBrokenOnPurpose) {
  start();
  // Step 1 on a service that is not development-only: no sign-in starts.
  ASSERT_TRUE(passed(run_steps(0, 0)));
  with_root([](ProductRoot& r, Cx&) { r.config->development_only = false; });
  auto refused = check::run_step(app, window, root, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "assertion failed: config is present and development-only");
  EXPECT_FALSE(state().busy);
  with_root([](ProductRoot& r, Cx&) { r.config->development_only = true; });
  ASSERT_TRUE(passed(run_steps(1, 1)));

  // No lesson yet: nothing to enter from the home page, no question pending.
  auto no_lesson = check::run_step(app, window, root, 8);
  ASSERT_FALSE(no_lesson);
  EXPECT_EQ(no_lesson.error(), "the next lesson on the home page");
  auto no_question = check::run_step(app, window, root, 9);
  ASSERT_FALSE(no_question);
  EXPECT_EQ(no_question.error(), "unprepared dialog");
  auto no_class = check::run_step(app, window, root, 10);
  ASSERT_FALSE(no_class);
  EXPECT_EQ(no_class.error(), "assertion failed: classroom is present");

  // A read-only title input takes no composition: the content check fails.
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.new_course_title_input, [](TextInput& t, TextInput::Cx& c) { t.set_editable(false, c); });
  });
  auto read_only = check::run_step(app, window, root, 2);
  ASSERT_FALSE(read_only);
  EXPECT_EQ(read_only.error(), "composed title: found \"前xy后\", expected \"前中文后\"");
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.new_course_title_input, [](TextInput& t, TextInput::Cx& c) { t.set_editable(true, c); });
  });
  ASSERT_TRUE(passed(run_steps(2, 2)));
  // The composition's result, before the title replaced it, is checked in the step itself; the
  // course has the check's title exactly.
  ASSERT_TRUE(state().data);
  EXPECT_EQ(state().data->courses.back().title, check::kCheckCourseTitle);

  // A class already open when the question should come.
  enter_free_board();
  auto asked = check::run_step(app, window, root, 9);
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error(), "a teacher without prepared material is asked first");
  ASSERT_TRUE(passed(check::leave_free_board(app, window, root, false)));
  ASSERT_TRUE(wait([&] { return check::classroom_closed(app, window, root); }, 400).value_or(false));

  // The library fixture without its variable.
  ASSERT_TRUE(passed(run_steps(11, 11)));
  auto no_fixture = check::run_step(app, window, root, 12);
  ASSERT_FALSE(no_fixture);
  EXPECT_EQ(no_fixture.error(), "material fixture: WEXA_MATERIAL_FIXTURE is not present");
  EXPECT_EQ(state().library_check_state(app), "Some(\"busy=false thumbs=false web=[]\")");

  EXPECT_DEATH((void)check::run_step(app, window, root, 23), "step 23 does not exist");
}

// The settle test: a running task, a failed one, an unsettled library, then idle.
TEST_F(ProductCheck, TheSettleTestWaitsForTasksAndTurnsFailuresIntoTheChecks) {
  start();
  struct Case {
    const char* name;
    bool busy, error;
    std::expected<bool, std::string> wanted;
  };
  const Case cases[] = {
      {"busy", true, false, false},
      {"busy with an error", true, true, false},
      {"failed task", false, true, std::unexpected(std::string("product UI effect failed: 服务出错"))},
      {"idle", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_root([&](ProductRoot& r, Cx&) {
      r.busy = c.busy;
      r.status_is_error = c.error;
      r.status = c.error ? "服务出错" : "";
    });
    EXPECT_EQ(check::step_settled(app, window, root), c.wanted);
  }
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  // A library whose work runs is not settled.
  ASSERT_TRUE(passed(run_steps(0, 2)));
  ASSERT_TRUE(passed(check::run_step(app, window, root, 11)));
  const auto running = check::step_settled(app, window, root);
  EXPECT_TRUE(running && !*running);
  ASSERT_TRUE(passed(settle(11)));
  // A window that is gone.
  app.close_window(window);
  const auto gone = check::step_settled(app, window, root);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "window not found");
}

// The home probe after step 7 with the clock near a day's and a week's end: a lesson at the next
// whole hour falls on the next day (this week) or in the next week, and the probe takes both.
TEST_F(ProductCheck, TheHomeProbeTakesALessonOnTheNextDayOrInTheNextWeek) {
  FixedZone zone("Asia/Shanghai");
  struct Case {
    const char* name;
    const char* now;
    bool this_week;
  };
  const Case cases[] = {{"Wednesday 23:30", "2030-01-02T23:30:00+08:00", true},
                        {"Sunday 23:30", "2030-01-06T23:30:00+08:00", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) {
      TearDown();
      SetUp();
    }
    base::ManualClock clock(*base::rfc3339::parse_ms(c.now));
    start();
    with_root([&](ProductRoot& r, Cx&) {
      r.clock = &clock;
      r.schedule_form = default_schedule_form(clock.unix_ms() / 1000);
    });
    ASSERT_TRUE(passed(run_steps(0, 2)));
    ASSERT_TRUE(passed(run_steps(7, 7)));
    const auto& lesson = state().data->lessons.back();
    EXPECT_EQ(base::rfc3339::parse_ms(lesson.starts_at),
              base::rfc3339::parse_ms(c.now).value() + 30 * 60 * 1000);
    const auto home = home::render_home(state());
    ASSERT_TRUE(home && home->next_lesson);
    const bool listed = std::ranges::any_of(home->week_lessons, [&](const control::Lesson& l) {
      return l.id == lesson.id;
    });
    EXPECT_EQ(listed, c.this_week);
    with_root([](ProductRoot& r, Cx&) { r.clock = &base::system_clock(); });
  }
}

}  // namespace
}  // namespace product::testing
