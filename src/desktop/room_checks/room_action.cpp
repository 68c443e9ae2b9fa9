/*
 * Runs one room action inside nested updates of the window and the room view, then draws, and
 * turns a failure into an error value.
 */
#include "desktop/room_checks/room_action.hpp"

#include "desktop/room_checks/room_step.hpp"

namespace room_checks {

namespace {
struct Done {};
}  // namespace

std::expected<void, std::string> run_room_action(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<room::RoomView>& room,
                                                 std::uint64_t code) {
  auto done = window_step<Done>(app, window, [&](gui::Window& w, gui::App& a) {
    // A failure is caught inside the room's update and raised again outside it, which skips the
    // draw below.
    check_support::thrown_again(room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
      return check_support::caught([&] { view.handle_room_action(code, cx); });
    }));
    w.draw(a);
    return Done{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace room_checks
