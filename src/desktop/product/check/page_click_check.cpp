/*
 * Judges what a click inside a courseware page left behind. The teacher's menu must be closed; for
 * a PPTX deck the page's pointer report count must also have risen, and the window must still see
 * a pointer moved to the deck's edge. press_counter has to be read before the click, and its
 * number reaches run_page_click_check as presses_before for comparison with a fresh reading. Other
 * decks end after the first result line, so the hover line is written for PPTX alone.
 */
#include "desktop/product/check/page_click_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/scene/board.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;

// With the 50 ms pause before each reading, twenty tries give the pointer about one second to
// arrive.
constexpr int kHoverTries = 20;

using check_support::ok;

using check_support::write_result;

std::string point_text(gui::Point p) {
  return fmt::format("({}, {})", p.x, p.y);
}

// The deck window's corner, and the pointer moved there through the window system.
gui::Point move_to_deck_edge(gui::App& app, gui::AnyWindowHandle window,
                             const gui::Entity<ClassView>& teacher) {
  // Finding the point and posting the move share one window update, so the returned point is
  // exactly the one the pointer was sent to.
  return ok(in_update<gui::Point>(app, window, [&](gui::Window& w, gui::App& a) {
    const auto at = a.read(teacher).first_live_item_screen_origin(0.0f, 0.0f, a);
    if (!at) fail(std::string(check_support::kNoneUnwrapped));
    if (const auto refused = native::post_mouse_move(native::window_native_handle(w), at->x, at->y))
      fail(*refused);
    return *at;
  }));
}

}  // namespace

std::expected<std::uint64_t, std::string> press_counter(gui::App& app, gui::AnyWindowHandle window,
                                                        const gui::Entity<ClassView>& teacher) {
  return in_update<std::uint64_t>(app, window, [&](gui::Window&, gui::App& a) {
    return a.read(a.read(a.read(teacher).classroom).board).embedded().courseware_pointer_reports;
  });
}

bool press_reached_page(std::uint64_t before, std::uint64_t now) {
  // The count must grow: 4 before and 4 now means no page reported the press, while 5 passes.
  return now > before;
}

bool pointer_reached(gui::Point seen, gui::Point wanted) {
  // For a wanted x of 100, a seen x of 100.9 passes and 101 does not.
  return std::abs(seen.x - wanted.x) < 1 && std::abs(seen.y - wanted.y) < 1;
}

std::string menu_page_click_line(std::uint64_t step) {
  return fmt::format("MENU_PAGE_CLICK_OK step={}", step);
}

gui::Task<void> run_page_click_check(gui::App& app, gui::AnyWindowHandle window,
                                     check_support::Waits& waits, const RoomPair& pair,
                                     std::uint64_t step, bool pptx, std::uint64_t presses_before) {
  // The task copies the teacher handle but holds app and waits by reference, so those two must
  // outlive it.
  return app.foreground().spawn([&app, window, &waits, teacher = pair.teacher, step, pptx,
                                 presses_before]() -> gui::Task<void> {
    const bool closed = ok(in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
      return !a.read(teacher).smoke_menu_open(a);
    }));
    check_support::require(closed, "a click inside the page left the menu open");
    if (pptx)
      check_support::require(
          press_reached_page(presses_before, ok(press_counter(app, window, teacher))),
          "the press inside the page went to the window instead of the page under it");
    write_result(menu_page_click_line(step), waits);
    if (!pptx) co_return;

    const gui::Point wanted = move_to_deck_edge(app, window, teacher);
    gui::Point seen{};
    for (int i = 0; i < kHoverTries; ++i) {
      // The pause precedes even the first reading, because a posted move needs time to go through
      // the event queue.
      co_await waits.pause(50ms);
      seen = ok(in_update<gui::Point>(
          app, window, [](gui::Window& w, gui::App&) { return w.mouse_position(); }));
      if (pointer_reached(seen, wanted)) {
        write_result(kPageFocusHoverLine, waits);
        co_return;
      }
    }
    // Here seen is the reading of the last try, so the message tells where the pointer finally
    // stood.
    fail(fmt::format(
        "the window missed the pointer moving to the deck window's edge after a click in the "
        "page: at {}, want {}",
        point_text(seen), point_text(wanted)));
  });
}

}  // namespace product::check
