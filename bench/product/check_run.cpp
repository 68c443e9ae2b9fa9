/*
 * Drives the product window through the check's steps against the local service and sets the wall
 * time beside the time the window's tasks recorded, then times settle polls over a large library.
 * Run holds the app, the window and its root, and turns the check's probes into waits that throw
 * on an error or a timeout. The steps share one window and run in ascending order, each settled
 * before the next starts, so a step meets the state its forerunners left.
 */
#include "check_run.hpp"

#include <fmt/format.h>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "desktop/library/library_view.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "goal.hpp"
#include "product_window.hpp"
#include "reference.hpp"

namespace product_bench {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using product::ProductRoot;
namespace check = product::check;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;

  void draw() {
    (void)app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); });
  }
  // The driver's wait: ask, then every 50 ms, at most `polls` times, drawing before each ask.
  template <class Probe>
  void wait(Probe probe, int polls, const std::string& what) {
    // An error from the probe throws at once, true ends the wait, and false sleeps and asks again.
    // The sleeps alone make 400 polls last at least 400 x 50 ms = 20 s before the timeout, and
    // 1200 polls at least 60 s.
    for (int i = 0; i < polls; ++i) {
      app.run_until_parked();
      draw();
      auto answer = probe();
      if (!answer) throw std::runtime_error(what + ": " + answer.error());
      if (*answer) return;
      std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error(what + ": timeout");
  }
  // The step number goes into the error text and nowhere else, so a caller may pass one that is
  // not a step of the check, as the library poll below does with 100.
  void settle(int step) {
    wait([&] { return check::step_settled(app, window, root); }, 400,
         fmt::format("product UI step {}", step));
  }
  // Leaves the board twice, first with the last argument false and then, after reopening it, with
  // true. A wait follows each action, so that none starts while the one before is still under way.
  void free_board() {
    auto board = [&](const char* label) {
      wait([&] { return check::free_board_settled(app, window, root); }, 1200,
           std::string("free board: ") + label);
    };
    auto closed = [&](const char* label) {
      wait([&] { return check::classroom_closed(app, window, root); }, 400,
           std::string("free board: ") + label);
      board(label);
    };
    board("sending");
    if (!check::leave_free_board(app, window, root, false)) throw std::runtime_error("leave");
    closed("leaving as it is");
    app.update(root, [](ProductRoot& r, ProductRoot::Cx& cx) { r.open_free_board(cx); });
    board("reopening");
    if (!check::leave_free_board(app, window, root, true)) throw std::runtime_error("end");
    closed("clearing");
  }
};

}  // namespace

void check_run(gui::App& app, testing_support::LocalService& service) {
  service.reset();
  service.seed_studio(0, 50);
  const auto folder = std::filesystem::temp_directory_path() / "product-bench-fixture.png";
  QImage picture(320, 240, QImage::Format_ARGB32);
  picture.fill(QColor(90, 140, 200));
  picture.save(QString::fromStdString(folder.string()), "PNG");
  ::setenv("WEXA_MATERIAL_FIXTURE", folder.c_str(), 1);

  auto [window, root] = open_product_window(app);
  Run run{app, window, root};
  // The library's task time is read as each library view closes or is replaced.
  Clock::duration library_tasks{};
  // The clock starts once the window is open, so opening it does not count towards the ratio.
  const auto started = Clock::now();
  std::string slow;  // the steps (with their follow-ups) that took longer than two polls
  for (int step = 0; step < check::kProductUiSteps; ++step) {
    const auto step_started = Clock::now();
    // Read before run_step, because afterwards this view may be gone and its time would be missing
    // from the sum the ratio divides by.
    if (step == 21 && app.read(root).library_entity)
      library_tasks += app.read(*app.read(root).library_entity).task.task_time;
    if (auto done = check::run_step(app, window, root, step); !done)
      throw std::runtime_error(fmt::format("step {}: {}", step, done.error()));
    run.settle(step);
    if (step == 1 || step == 7)
      if (auto home = check::check_home(app, window, root, step); !home)
        throw std::runtime_error("home: " + home.error());
    if (step == 6) run.free_board();
    if (step == 21)
      run.wait(
          [&] { return check::recent_material_shown(app, window, root, check::kRenamedMaterial); },
          200, "recent material");
    // The time includes the waits: a step settled at the first ask never sleeps, while one settled
    // at the third has slept 2 x 50 ms and is listed.
    if (const double took = ms(Clock::now() - step_started); took > 100)
      slow += fmt::format(" {}:{:.0f}", step, took);
  }
  std::printf("steps over 100 ms (step:ms):%s\n", slow.c_str());
  // The whole takes in draws, sleeps and follow-ups as well as the tasks: 3000 ms with 2000 ms of
  // tasks gives a ratio of 1.5, beside the goal's 2.
  const auto whole = Clock::now() - started;
  const auto tasks = app.read(root).task_time + library_tasks;
  std::printf(
      "product check, steps 0 to 22 with a picture: %.0f ms; its product and library tasks "
      "%.0f ms\n",
      ms(whole), ms(tasks));
  bench::print_goal("product_check_vs_tasks", ms(whole) / ms(tasks), 2, true);

  // One settle poll with the library open on 500 materials of the check's course.
  std::string course;
  for (const auto& c : app.read(root).courses())
    if (c.title == check::kCheckCourseTitle) course = c.id;
  service.assets(
      nlohmann::ordered_json{{"seed", {{"count", 500}, {"courseId", course}}}, {"pageSize", 500}});
  app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    r.classroom.reset();
    r.open_course_library(course, cx);
  });
  run.settle(100);
  std::vector<double> polls;
  // One round of wait() without its sleep and its run_until_parked, so the figure is the cost of
  // drawing and asking. An error ends the run; an answer of false still counts as a timed poll.
  for (int i = 0; i < 60; ++i) {
    const auto t = Clock::now();
    run.draw();
    if (!check::step_settled(app, window, root)) throw std::runtime_error("settle poll");
    polls.push_back(ms(Clock::now() - t));
  }
  std::sort(polls.begin(), polls.end());
  std::printf("a settle poll over the library of %zu materials: median %.2f ms, worst %.2f ms\n",
              app.read(*app.read(root).library_entity).catalogue.library->assets.size(),
              polls[polls.size() / 2], polls.back());
  // Each poll draws the window: judged against its plain paint.
  bench::print_frame_vs_plain_paint("settle_poll_ms", polls[polls.size() / 2], 8,
                                    bench::PaintReference(QSize(1300, 900)).frame_ms(60));
  // The window is closed and the handle dropped before the loop drains, so that work set off by
  // the closing runs here and not in the next benchmark.
  app.close_window(window);
  root = {};
  app.run_until_idle();
  std::filesystem::remove(folder);
  ::unsetenv("WEXA_MATERIAL_FIXTURE");
}

}  // namespace product_bench
