#pragma once
// One numbered room action in a room of the window's check: the code goes to the room view's
// own handler unchanged, then the window draws a frame.
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks {

// "window not found" when the window is gone; a failure of the handler as its sentence.
std::expected<void, std::string> run_room_action(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<room::RoomView>& room,
                                                 std::uint64_t code);

}  // namespace room_checks
