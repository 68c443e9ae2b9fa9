/*
 * Brings a room into the window and draws it, so that what a check then reads comes from a room
 * that has had a frame.
 */
#include "desktop/product/check/room_views.hpp"

#include "desktop/check_support/waits.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/student_room_steps.hpp"

namespace product::check {

namespace {
struct Done {};
}  // namespace

std::expected<void, std::string> show_and_draw(gui::App& app, gui::AnyWindowHandle window,
                                               const gui::Entity<ProductRoot>& root,
                                               const gui::Entity<ClassView>& room) {
  // The room has to be in the window before the frame is forced, or the frame would show the
  // previous one; if showing fails, nothing is drawn.
  if (auto shown = show_room(app, window, root, room); !shown) return shown;
  auto drawn = in_update<Done>(app, window, [](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return Done{};
  });
  if (!drawn) return std::unexpected(drawn.error());
  return {};
}

}  // namespace product::check
