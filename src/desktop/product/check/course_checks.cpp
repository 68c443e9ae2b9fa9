/*
 * Runs two scenarios on the product window as foreground coroutines: membership changes on the
 * check course, and a lesson created by a second client. Each gathers its inputs in a shared run
 * object, acts, then polls until the state it reads has followed. The result line is written after
 * the last poll has succeeded, so a timeout leaves it out. The app, the waits and, for the
 * members, the room pair are held by reference and must outlive the returned task.
 */
#include "desktop/product/check/course_checks.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/check/class_window_steps.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/members_steps.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;

// The first entry is the state the course starts in and is only waited for; the second and third
// each follow one confirmed change.
constexpr std::array<const char*, 3> kStatuses = {"active", "removed", "active"};
// Numbers of looks: 200 at 50 ms allow about 10 seconds for a member change, 60 at 500 ms about 30
// seconds for the lesson list.
constexpr int kMemberTries = 200;
constexpr int kCatalogTries = 60;
constexpr auto kCatalogInterval = 500ms;

using check_support::ok;

void write_result(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// For the bench: how long a wait of this run took, as "{name} {ms}" into the file that
// "WEXA_BENCH_PRODUCT_TIMES" names.
void report_time(const char* name, double ms) {
  const char* file = std::getenv("WEXA_BENCH_PRODUCT_TIMES");
  if (!file) return;
  // Appended, so the removal time and the catalog time can stand in one file.
  std::ofstream(file, std::ios::app) << name << ' ' << ms << '\n';
}

// Up to `tries` looks `interval` apart; the first true ends the wait.
template <class Probe>
gui::Task<void> poll(gui::App& app, check_support::Waits& waits, int tries, gui::Duration interval,
                     std::string timeout, Probe probe) {
  // The probe is copied, but what it captured by reference stays in the caller's frame; callers
  // must await the poll before those locals go.
  return app.foreground().spawn(
      [&waits, tries, interval, timeout = std::move(timeout), probe]() -> gui::Task<void> {
        for (int i = 0;; ++i) {
          // Tested before the pause, so the last look that fails is not followed by another wait.
          if (i == tries) fail(timeout);
          co_await waits.pause(interval);
          if (ok(probe())) co_return;
        }
      });
}

struct MembersRun {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  const RoomPair& pair;

  std::string course_id() { return ok(find_check_lesson(app, window, root)).course_id; }

  void close_view() {
    ok(in_window<bool>(app, window, root, [](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      r.members.reset();
      cx.notify();
      return true;
    }));
  }

  // The student's realtime client stops here, with no removal behind it.
  void cut_student() {
    ok(in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
      a.read(pair.student).room.leave();
      return true;
    }));
  }

  gui::Task<void> body() {
    const auto view = ok(open_check_course_members(app, window, root, course_id()));
    for (std::size_t i = 0; i < kStatuses.size(); ++i) {
      const std::string status = kStatuses[i];
      if (i > 0) {
        if (status == "removed" && PELU_FAULT("student-cut-before-removal")) cut_student();
        ok(workspace::members::check_confirmed_change(app, window, view));
      }
      // The clock starts once the change is confirmed and, for a removal, stops after both the
      // roster and the student's live access have followed; each poll adds at least one 50 ms
      // pause.
      const auto changed = std::chrono::steady_clock::now();
      co_await poll(app, waits, kMemberTries, 50ms,
                    fmt::format("member UI did not reach {}", status),
                    [&] { return roster_shows_status(app, window, view, status); });
      // The roster alone does not prove that the removal reached the class, so the student's room
      // is looked at too.
      if (status == "removed")
        co_await poll(app, waits, kMemberTries, 50ms,
                      "removed student retained live classroom control",
                      [&] { return live_access_revoked(app, window, pair.student); });
      if (status == "removed") report_time("member_removal_ms", ms_since(changed));
    }
    ok(send_course_invitation(app, window, view));
    co_await poll(app, waits, kMemberTries, 50ms, "course invitation UI did not complete",
                  [&] { return invitation_sent_to_student(app, window, view); });
    // Closed before the line is written, so what follows finds the window without the members
    // view.
    close_view();
    write_result(kMembersLine);
  }
};

struct CatalogRun {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;

  gui::Task<void> body() {
    auto [studio, lesson] = ok(lesson_from_elsewhere(app, window, root));
    // Signs in on this thread: a sign-in beside the window's own on a pool thread is unsafe.
    create_lesson(studio, lesson);
    // Taken after create_lesson has returned, so the time covers the window's refresh and not the
    // creation.
    const auto created = std::chrono::steady_clock::now();
    // The window is left to notice it by itself.
    co_await poll(app, waits, kCatalogTries, kCatalogInterval,
                  "a lesson scheduled elsewhere did not reach the home page",
                  [&] { return lesson_from_elsewhere_listed(app, window, root); });
    report_time("catalog_refresh_ms", ms_since(created));
    write_result(kCatalogRefreshLine);
  }
};

}  // namespace

gui::Task<void> run_members_check(gui::App& app, gui::AnyWindowHandle window,
                                  gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                  const RoomPair& pair) {
  // Shared ownership, because the body is a member coroutine that goes on using the run after this
  // function has returned.
  auto run = std::make_shared<MembersRun>(MembersRun{app, window, std::move(root), waits, pair});
  return app.foreground().spawn([run] { return run->body(); });
}

gui::Task<void> run_catalog_refresh_check(gui::App& app, gui::AnyWindowHandle window,
                                          gui::Entity<ProductRoot> root,
                                          check_support::Waits& waits) {
  auto run = std::make_shared<CatalogRun>(CatalogRun{app, window, std::move(root), waits});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
