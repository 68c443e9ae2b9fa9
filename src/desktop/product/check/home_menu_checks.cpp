/*
 * Drives the product window through its pages and menus by setting the page state in the root,
 * redrawing, and then sending a real press or taking a picture. State is read and set inside
 * window updates, and a failure text that comes back from one is raised as the check's failure.
 * Between steps the tasks wait by pausing and redrawing, which gives the app time to react and a
 * fresh frame. The menu check puts back the route and menus it found, while the picture run ends
 * by closing the menus.
 */
#include "desktop/product/check/home_menu_checks.hpp"

#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "desktop/product/check/runner_room_steps.hpp"
#include "desktop/product/check/shot_reporters.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

// These count steps of 50 ms: 6 redraws give a menu about 300 ms on either side of the press, 12
// give a picture about 600 ms, and 200 tries give the recent list about 10 seconds, drawing time
// not included.
constexpr int kMenuRedraws = 6;
constexpr int kMenuShotRedraws = 12;
constexpr int kRecentTries = 200;
constexpr float kPressInset = 48;

// One window state to set up: the page and which menu is open on it. The filter flag and the form
// picker are set separately, so a row with false and None shows the bare page.
struct MenuState {
  const char* name;
  Page page;
  bool filter_open;
  FormPicker picker;
};

constexpr std::array<MenuState, 3> kMenuCases = {{
    {"filter", Page::Courses, true, FormPicker::None},
    {"schedule_day", Page::Course, false, FormPicker::Date},
    {"schedule_time", Page::Course, false, FormPicker::Time},
}};
// The first two rows are pages without a menu, the other three repeat the states of kMenuCases.
// The name becomes the name of the picture.
constexpr std::array<MenuState, 5> kShotCases = {{
    {"home-cards", Page::Home, false, FormPicker::None},
    {"courses-cards", Page::Courses, false, FormPicker::None},
    {"courses-filter", Page::Courses, true, FormPicker::None},
    {"course-schedule-day", Page::Course, false, FormPicker::Date},
    {"course-schedule-time", Page::Course, false, FormPicker::Time},
}};

using check_support::ok;

// Takes the first course in the root's list with the check's title. It throws Failed because
// in_window catches that type inside the update and returns its text as an error.
std::string check_course_id(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return ok(in_window<std::string>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    for (const control::Course& course : r.courses())
      if (course.title == kCheckCourseTitle) return course.id;
    throw Failed{"the check's course is missing"};
  }));
}

void show(gui::App& app, gui::AnyWindowHandle window, const Handle& root, const MenuState& state,
          const std::string& course_id) {
  // The course id goes into the route for the course page alone; the other pages get an empty one.
  const std::string id = state.page == Page::Course ? course_id : std::string();
  ok(show_menu_state(app, window, root, ProductRoute{state.page, id}, state.filter_open,
                     state.picker));
}

}  // namespace

gui::Task<void> redraws(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                        int count) {
  // The pause comes before the draw, so what happened during those 50 ms is in the frame. The app
  // and the waits are captured by reference and must outlive the task.
  return app.foreground().spawn([&app, window, &waits, count]() -> gui::Task<void> {
    for (int i = 0; i < count; ++i) {
      co_await waits.pause(50ms);
      if (!app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); }))
        fail("window not found");
    }
  });
}

void press_outside(gui::App& app, gui::AnyWindowHandle window) {
  // A refusal is carried out of the update in this variable and raised afterwards, so no exception
  // is thrown from inside the window callback.
  std::optional<std::string> refused;
  const auto found = app.update_window(window, [&](gui::Window& w, gui::App&) {
    const std::intptr_t handle = native::window_native_handle(w);
    // Real input is asked about first; when it is refused, nothing is posted.
    if (auto why = native::real_input_refusal(handle)) {
      refused = std::move(why);
      return;
    }
    const gui::Size size = w.viewport_size();
    // With both offsets zero the drag is a press in place. In a viewport of 1280 by 800 it lands
    // at 1232, 752.
    refused = native::post_drag(handle, size.width - kPressInset, size.height - kPressInset, 0, 0);
  });
  // Tested first, because without a window the callback did not run and an empty refusal would
  // look like success.
  if (!found) fail("window not found");
  if (refused) fail(*refused);
}

gui::Task<void> run_menu_checks(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  return app.foreground().spawn([&app, window, root = std::move(root),
                                 &waits]() -> gui::Task<void> {
    // The route, filter and picker on show now are kept for the restore after the last case.
    const auto kept = ok(in_window<std::pair<ProductRoute, std::pair<bool, FormPicker>>>(
        app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
          const courses::CoursesPage& page = cx.read(r.courses_page);
          return std::pair(r.route, std::pair(page.filter_open, page.schedule_form.open_picker));
        }));
    const std::string course_id = check_course_id(app, window, root);
    for (const MenuState& state : kMenuCases) {
      show(app, window, root, state, course_id);
      // The menu has to be drawn before the press, and the press has to be handled before the
      // state is read, hence redraws on both sides.
      co_await redraws(app, window, waits, kMenuRedraws);
      press_outside(app, window);
      co_await redraws(app, window, waits, kMenuRedraws);
      const bool closed =
          ok(in_window<bool>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
            return menus_closed(r, cx.app());
          }));
      check_support::require(closed, "a press outside left a menu open");
    }
    // Reached once all the cases have passed; a failed case throws and leaves the window as that
    // case set it.
    ok(show_menu_state(app, window, root, kept.first, kept.second.first, kept.second.second));
    check_support::write_line(kMenusLine, check_support::Stream::standard_output);
  });
}

gui::Task<void> save_menu_shots(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  return app.foreground().spawn(
      [&app, window, root = std::move(root), &waits]() -> gui::Task<void> {
        // Without a picture folder the run ends before any page is changed.
        if (!check_support::shot_folder()) co_return;
        const std::string course_id = check_course_id(app, window, root);
        for (const MenuState& state : kShotCases) {
          show(app, window, root, state, course_id);
          co_await shot_after_redraws(app, window, waits, state.name, kMenuShotRedraws, true);
        }
        // The last case leaves the time picker open.
        ok(close_menus(app, window, root));
      });
}

gui::Task<void> wait_recent_material(gui::App& app, gui::AnyWindowHandle window,
                                     gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  return app.foreground().spawn(
      [&app, window, root = std::move(root), &waits]() -> gui::Task<void> {
        const std::string name = kRenamedMaterial;
        for (int i = 0;; ++i) {
          // The limit is tested before the look, so i runs from 0 to 199 for 200 looks and the
          // failure comes at the start of the next round.
          if (i == kRecentTries) fail(name + " is not under 最近添加的素材");
          co_await waits.pause(50ms);
          if (!app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); }))
            fail("window not found");
          if (ok(recent_material_shown(app, window, root, name))) break;
        }
        check_support::write_line(kHomeLine, check_support::Stream::standard_output);
      });
}

gui::Task<void> shot_after_redraws(gui::App& app, gui::AnyWindowHandle window,
                                   check_support::Waits& waits, std::string name, int count,
                                   bool screen) {
  return app.foreground().spawn(
      [&app, window, &waits, name = std::move(name), count, screen]() -> gui::Task<void> {
        const auto folder = check_support::shot_folder();
        // Leaving before the redraws keeps a run without pictures from spending time on them.
        if (!folder) co_return;
        co_await redraws(app, window, waits, count);
        if (screen)
          save_window_shot(*folder, name, window, app);
        else
          save_ui_shot(*folder, name, window, app);
      });
}

}  // namespace product::check
