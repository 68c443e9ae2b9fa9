#pragma once
// The class state a student's classroom window shows when the teacher is the only other
// participant: what the window checks hand the view to play a student's grants.
#include <string>

#include "desktop/workspace/room/room_state.hpp"

namespace classroom {

// One participant, the teacher ("老师", no stars); no reward yet; the camera allowed, the
// screen not; the board (writing and the materials) and the microphone as given.
workspace::room::ClassroomRoomState student_state(std::string status, bool board, bool audio);

}  // namespace classroom
