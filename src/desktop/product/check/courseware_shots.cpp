/*
 * Puts a room view into the product window, opens its first courseware, waits through the given
 * number of redraws and saves a picture of the window. The steps run in order in one foreground
 * task; app and waits are held by reference and must outlive it.
 */
#include "desktop/product/check/courseware_shots.hpp"

#include <chrono>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/product/check/board_scene_shots.hpp"
#include "desktop/product/check/home_menu_checks.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/student_room_steps.hpp"

namespace product::check {

namespace {

struct Done {};

using check_support::ok;

}  // namespace

gui::Task<void> courseware_shot(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                gui::Entity<ClassView> room, std::string path, int redraws) {
  return app.foreground().spawn([&app, window, root = std::move(root), &waits,
                                 room = std::move(room), path = std::move(path),
                                 redraws]() -> gui::Task<void> {
    ok(show_room(app, window, root, room));
    ok(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
      a.update(room, [](ClassView& v, ClassView::Cx& cx) { v.open_first_courseware(cx); });
      return Done{};
    }));
    // Qualified because the parameter of the same name hides the function.
    co_await check::redraws(app, window, waits, redraws);
    // A picture that could not be saved comes back as false, not as an error, and changes just the
    // reported line.
    const bool saved = ok(in_update<bool>(app, window, [&](gui::Window& w, gui::App&) {
      return native::save_window_capture(w, path);
    }));
    check_support::write_line(courseware_shot_line(saved, path),
                              check_support::Stream::standard_output);
  });
}

}  // namespace product::check
