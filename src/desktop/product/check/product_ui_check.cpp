/*
 * Drives the whole product check as one coroutine. Each numbered step is run, polled until it has
 * settled, reported on standard output and followed by the extra checks that belong to that
 * moment. After the last step come the checks that need a teacher's and a student's room, then the
 * class window's, and a closing check. The tasks hold the app and the waits by reference, so both
 * must outlive them.
 */
#include "desktop/product/check/product_ui_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <utility>

#include "desktop/check_support/lines.hpp"
#include "desktop/product/check/board_scene_check.hpp"
#include "desktop/product/check/class_window_check.hpp"
#include "desktop/product/check/course_checks.hpp"
#include "desktop/product/check/free_board_check.hpp"
#include "desktop/product/check/home_menu_checks.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/check/text_scene_check.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;

using check_support::ok;

std::string library_state(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return ok(in_window<std::string>(app, window, root,
                                   [](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
                                     return library_check_state(r, cx.app());
                                   }));
}

// Polls up to kStepSettleTries times, pausing 50 ms before each look, so 20 tries would wait at
// least one second. The window is drawn before each question, so the state is judged after a
// repaint. Running out of tries fails with the library's state in the message.
gui::Task<void> settle(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                       check_support::Waits& waits, int step) {
  return app.foreground().spawn([&app, window, root, &waits, step]() -> gui::Task<void> {
    for (int i = 0; i < kStepSettleTries; ++i) {
      co_await waits.pause(50ms);
      if (!app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); }))
        fail("window not found");
      if (ok(step_settled(app, window, root))) co_return;
    }
    fail(fmt::format("product UI step {} timeout: library {}", step,
                     library_state(app, window, root)));
  });
}

// The quick_class callback is captured by reference, so the caller has to keep it alive until this
// task ends; product_ui_steps does so by awaiting it.
gui::Task<void> hooks(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                      check_support::Waits& waits, int step, const QuickClassCheck& quick_class) {
  return app.foreground().spawn(
      [&app, window, root, &waits, step, &quick_class]() -> gui::Task<void> {
        // These run between two steps because the next step changes what they look at: the empty
        // home after step 1 must be checked before step 2 creates a course, and the picture after
        // step 8 is taken before step 9 answers the question.
        switch (step) {
          case 1:
            ok(check_home(app, window, root, 1));
            break;
          case 6:
            co_await run_free_board_check(app, window, root, waits);
            co_await quick_class(app, window, root, waits);
            break;
          case 7:
            ok(check_home(app, window, root, 7));
            co_await run_menu_checks(app, window, root, waits);
            co_await save_menu_shots(app, window, root, waits);
            break;
          case 8:
            co_await shot_after_redraws(app, window, waits, "enter-unprepared", 6, true);
            break;
          case 14:
            co_await shot_after_redraws(app, window, waits, "library-grid", 12, false);
            break;
          case 17:
            co_await shot_after_redraws(app, window, waits, "library-preview", 12, false);
            break;
          case 21:
            co_await wait_recent_material(app, window, root, waits);
            break;
          default:
            break;
        }
      });
}

}  // namespace

gui::Task<void> product_ui_steps(gui::App& app, gui::AnyWindowHandle window,
                                 gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                 QuickClassCheck quick_class) {
  return app.foreground().spawn([&app, window, root = std::move(root), &waits,
                                 quick_class = std::move(quick_class)]() -> gui::Task<void> {
    for (int step = 0; step < kProductUiSteps; ++step) {
      ok(run_step(app, window, root, step));
      co_await settle(app, window, root, waits, step);
      // Written once the step has settled but before its extra checks, so a failure in the home
      // check after step 7 appears after "PRODUCT_UI_STEP_OK 7".
      const std::string line = fmt::format("PRODUCT_UI_STEP_OK {}", step);
      check_support::write_line(line, check_support::Stream::standard_output);
      waits.mark(line);
      co_await hooks(app, window, root, waits, step, quick_class);
    }
    // Empty until run_student_room_checks fills it; each *pair below depends on that call having
    // completed.
    std::optional<RoomPair> pair;
    co_await run_student_room_checks(app, window, root, waits, pair);
    if (text_scene_selected()) {
      // The text case ends with its refusal.
      co_await run_text_scene_checks(app, window, root, waits, *pair);
      require_no_oversized_sends(app, *pair);
      co_return;
    }
    co_await run_board_scene_checks(app, window, root, waits, *pair);
    co_await run_members_check(app, window, root, waits, *pair);
    co_await run_catalog_refresh_check(app, window, root, waits);
    // Has to come before the reset, since it inspects the pair.
    require_no_oversized_sends(app, *pair);
    // The class window's room must be the only one left to release.
    pair.reset();
    co_await run_class_window_check(app, window, root, waits);
    // A room without its call, a failed load: whatever went wrong without failing a step.
    co_await finish_product_check(app, window, root, waits);
  });
}

void run_product_ui_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                          QuickClassCheck quick_class, check_support::Ending end) {
  // start_check supplies the waits and receives the ending. The inner lambda passes on copies of
  // the root handle and the callback, as its own captures are const.
  check_support::start_check(
      app, std::move(end),
      [&app, window, root = std::move(root),
       quick_class = std::move(quick_class)](check_support::Waits& waits) -> gui::Task<void> {
        co_await product_ui_steps(app, window, root, waits, quick_class);
      });
}

}  // namespace product::check
