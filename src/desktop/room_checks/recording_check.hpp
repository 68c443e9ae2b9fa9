#pragma once
// The recording scenario of the two-process media check. The student checks that the class
// status tells of the recording exactly while it runs. The teacher starts the recording only
// when asked, shares a screen, mutes the microphone (the student's sound must still be
// recorded), plays a courseware page's tone, stops the first stretch and judges its file, finds
// it uploaded and listed under the lesson with a link that serves the same bytes, changes the
// size (a new stretch of that size), and turns the recording off. The two meet at two marker
// files of the barrier folder.
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::recording_check {

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    gui::Entity<room::RoomView> room, std::string role);

}  // namespace room_checks::recording_check
