#pragma once
// One step of a room check inside an update of the room view, itself inside an update of the
// room's window: a self-check failure comes back as its sentence without unwinding through the
// framework's updates.
#include <expected>
#include <string>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks {

template <class R, class F>
std::expected<R, std::string> room_step(gui::App& app, gui::AnyWindowHandle window,
                                        const gui::Entity<room::RoomView>& room, F f) {
  return window_step<R>(app, window, [&](gui::Window& w, gui::App& a) {
    return check_support::thrown_again(
        room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
          return check_support::caught([&] { return f(view, w, cx); });
        }));
  });
}

}  // namespace room_checks
