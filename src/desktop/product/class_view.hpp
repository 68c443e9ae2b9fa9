#pragma once
// An entered class is the live room view: made over the joined room and shown in a window of its
// own (or over the product window). Closing that window asks the view to leave, so a closed
// class window never leaves a class running.
#include <optional>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace product {

using ClassView = room::RoomView;
using RoomLeft = room::RoomLeft;

// The view over a joined room, with the class link shown as copied when there is one.
gui::Entity<ClassView> make_class_view(control::room::RoomClient room, std::string lesson_title,
                                       std::string course_id,
                                       gui::Entity<call_session::MediaSession> media_session,
                                       std::optional<std::string> class_link, gui::App& app);

// The class in a window of its own: 1300 × 900, at least 1000 × 720, "{title} · PeluClass"; a
// close request goes to the view as its own leave request. None when the window could not be
// made.
std::optional<gui::AnyWindowHandle> open_classroom_window(gui::App& app,
                                                          const gui::Entity<ClassView>& view,
                                                          const std::string& lesson_title);

}  // namespace product
