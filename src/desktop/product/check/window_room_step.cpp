/*
 * Runs one numbered room action on the teacher's class and, for a few actions, on the second class
 * too, all inside a single window update. The request's teacher becomes the root's classroom and
 * is drawn first, so that the menu and press steps work on a room already on screen. The action
 * runs last, and its number decides which class goes first.
 */
#include "desktop/product/check/window_room_step.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"
#include "desktop/scene/check_probe.hpp"

namespace product::check {

namespace {

void run_action(gui::App& app, const gui::Entity<ClassView>& room, std::uint64_t action) {
  app.update(room, [action](ClassView& v, ClassView::Cx& cx) { v.handle_room_action(action, cx); });
}

// The pictures step 50 adds to: call pictures are windows of the class, not pictures on its board.
std::size_t distinct_listed(const gui::App& app, const gui::Entity<ClassView>& room) {
  // The set counts an id listed twice once: ids a, a, b give 2.
  std::set<base::Uuid> ids;
  for (const auto& o : app.read(app.read(room).live_document).listed_objects)
    if (!o.live) ids.insert(o.id);
  return ids.size();
}

}  // namespace

// For the numbers listed here both classes run the action, the second before the teacher; for
// others only the teacher does.
bool second_runs_first(std::uint64_t action) {
  constexpr std::uint64_t kBoth[] = {19, 21, 24, 26, 28, 63};
  return std::ranges::find(kBoth, action) != std::end(kBoth);
}

std::expected<void, std::string> step_room(gui::App& app, gui::AnyWindowHandle window,
                                           const gui::Entity<ProductRoot>& root,
                                           const RoomStepRequest& request) {
  return app.update_window(window, [&](gui::Window& w, gui::App& a) {
    a.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.classroom = request.teacher;
      cx.notify();
    });
    w.draw(a);
    if (request.open_menu) {
      run_action(a, request.teacher, 104);
      check_support::require(a.read(request.teacher).smoke_menu_open(a),
                             "assertion failed: teacher.read(cx).smoke_menu_open(cx)");
      if (request.press) {
        // The second room was drawn last: its page windows lie over the teacher's at the same
        // place and would take the press.
        scene::CheckProbe::park_pages(a.read(a.read(a.read(request.second).classroom).board));
        // Drawn again after the pages are parked, before the press position is read.
        w.draw(a);
        const auto at = a.read(request.teacher).first_live_item_screen_origin(0.5f, 0.5f, a);
        if (!at) check_support::fail(std::string(check_support::kNoneUnwrapped));
        (void)wexa_post_drag(native::window_native_handle(w), at->x, at->y, 0, 0);
      }
    }
    if (second_runs_first(request.action)) run_action(a, request.second, request.action);
    // 50 is not an action the second class runs, so this counts its board before the teacher's
    // action starts.
    if (request.action == 50 && request.count != nullptr)
      *request.count = distinct_listed(a, request.second);
    run_action(a, request.teacher, request.action);
    // The variable only has to be set, even to an empty value, for action 7 to follow 3.
    if (request.action == 3 && std::getenv("WEXA_PDF_SCENE_TEST") != nullptr)
      run_action(a, request.teacher, 7);
  });
}

}  // namespace product::check
