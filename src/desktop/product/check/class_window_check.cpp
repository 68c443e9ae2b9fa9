/*
 * Checks that entering a lesson twice gives one extra window and that the room is freed after
 * leaving, and closes the product check with the diagnostics upload and the last result lines.
 * Each entry point makes its own Run, whose coroutine works on the foreground executor. Actions go
 * through window updates, and since their effects come later, polls wait for them before the next
 * action. A result line is written only after the conditions before it have held.
 */
#include "desktop/product/check/class_window_check.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/base/log.hpp"
#include "desktop/app/diagnostics_logger.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/check/class_window_steps.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/in_window.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
using Cx = ProductRoot::Cx;

constexpr int kWindowTries = 200;
constexpr int kReleaseTries = 100;
constexpr auto kSettlePause = 300ms;

using check_support::ok;

void write_result(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

// Up to `tries` looks 50 ms apart; the first true ends the wait.
template <class Probe>
gui::Task<void> poll(gui::App& app, check_support::Waits& waits, int tries, std::string timeout,
                     Probe probe) {
  // The probe is copied, but those used here refer to locals of the calling coroutine. That holds
  // because each poll is awaited before the caller goes on.
  return app.foreground().spawn(
      [&waits, tries, timeout = std::move(timeout), probe]() -> gui::Task<void> {
        for (int i = 0;; ++i) {
          // Each look comes after a pause, and the limit is tested before the next one. With 200
          // tries the probe is asked 200 times over about 10 seconds, and the wait then fails.
          if (i == tries) fail(timeout);
          co_await waits.pause(50ms);
          if (probe()) co_return;
        }
      });
}

// Copies of what the upload needs, taken inside one window update so that the upload itself runs
// after that update has ended.
struct Upload {
  control::ControlClient client;
  std::string studio;
  std::string device;
};

struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;

  std::size_t open_windows() const { return app.windows().size(); }

  gui::Task<void> class_window() {
    const control::Lesson lesson = ok(find_check_lesson(app, window, root));
    // Taken before the first entry, as the base for the later tests: one more window after
    // entering, and the same base again after leaving.
    const std::size_t windows = open_windows();
    ok(enter_lesson_in_own_window(app, window, root, lesson));
    co_await poll(app, waits, kWindowTries, "entering a class did not open its own window",
                  [&] { return ok(class_window_opened(app, window, root, windows)); });
    // The second entry goes straight to the root with the same lesson, and must not add a window.
    ok(in_window<bool>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
      r.enter_lesson(lesson, true, false, cx);
      return true;
    }));
    // A second window would come with the entering task's result: counted once it has ended.
    co_await poll(app, waits, kWindowTries, "entering a class again did not settle", [&] {
      return !ok(in_window<bool>(app, window, root,
                                 [](ProductRoot& r, gui::Window&, Cx&) { return r.busy; }));
    });
    // If one window was open at the start, exactly two must be open now.
    check_support::require_equal(open_windows(), windows + 1, "a second class window");
    check_support::require(ok(home_kept(app, window, root)), "assertion failed: home_shown");

    // With the fault point on, this holds a strong handle until the coroutine ends, so the release
    // poll below must time out. That shows that a room kept alive is noticed.
    std::optional<gui::Entity<ClassView>> stray;
    // The strong handle lives only inside this lambda, and just a weak one comes out. A strong
    // handle kept here would itself hold the room alive and make the release test fail.
    gui::WeakEntity<ClassView> kept = [&] {
      auto room = ok(classroom_handle(app, window, root));
      if (PELU_FAULT("class-handle-kept")) stray = room;
      ok(in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
        a.update(room, [](ClassView& v, ClassView::Cx& c) { v.request_leave(c); });
        return true;
      }));
      return room.downgrade();
    }();
    co_await poll(app, waits, kWindowTries, "leaving the class left its window up",
                  [&] { return ok(class_window_closed(app, window, root, windows)); });
    co_await poll(app, waits, kReleaseTries,
                  "the class left is still alive after its window closed", [&] {
                    // Asks for a refresh at each look, so that the release does not have to wait
                    // for something else to redraw the window.
                    if (!app.update_window(window, [](gui::Window& w, gui::App&) { w.refresh(); }))
                      fail("window not found");
                    return kept.is_released();
                  });
    ok(end_own_window_mode(app, window, root));
    write_result(kClassWindowLine);
  }

  gui::Task<void> finish() {
    co_await waits.pause(kSettlePause);
    auto upload = ok(in_window<Upload>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
      // Both values are dereferenced on the next line, so a root without a client or a tenant ends
      // the check here.
      if (!r.client || !r.tenant_id()) throw Failed{std::string(check_support::kNoneUnwrapped)};
      return Upload{*r.client, *r.tenant_id(), r.device_id};
    }));
    // On this thread: a copy of the window's client used and dropped on a pool thread is unsafe.
    const bool taken = upload_diagnostics(upload.client, upload.studio, upload.device);
    // Printed only once the service has the logs, not merely once they were sent.
    check_support::require(taken, kUploadRefused);
    write_result(kDiagnosticsLine);
    // Logged before the count is read, so with this fault point on the test below must fail.
    if (PELU_FAULT("product-check-logs-error"))
      base::log::error("product_check", "an error logged on purpose");
    // A single logged error is enough to withhold the last line, although the diagnostics line has
    // been written by then.
    check_support::require_equal(::app::logged_errors.load(), std::uint64_t{0},
                                 "errors logged during the product check");
    write_result(kProductSmokeLine);
  }
};

}  // namespace

gui::Task<void> run_class_window_check(gui::App& app, gui::AnyWindowHandle window,
                                       gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  // The Run is shared with the lambda because the coroutine holds only a pointer to it. The app
  // and the waits are references and must outlive the task.
  auto run = std::make_shared<Run>(Run{app, window, std::move(root), waits});
  return app.foreground().spawn([run] { return run->class_window(); });
}

gui::Task<void> finish_product_check(gui::App& app, gui::AnyWindowHandle window,
                                     gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  // A fresh Run: nothing is carried over from the class window check except what the app and the
  // root themselves hold.
  auto run = std::make_shared<Run>(Run{app, window, std::move(root), waits});
  return app.foreground().spawn([run] { return run->finish(); });
}

}  // namespace product::check
