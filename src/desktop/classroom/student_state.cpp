/*
 * Fills a room state by hand: a teacher with full grants, then the student's own flags. The one
 * board argument sets both operation_allowed and can_write_board, so the two agree in a state
 * built here.
 */
#include "desktop/classroom/student_state.hpp"

#include <utility>

namespace classroom {

workspace::room::ClassroomRoomState student_state(std::string status, bool board, bool audio) {
  workspace::room::ClassroomRoomState s;
  s.status_line = std::move(status);
  workspace::room::LiveParticipant teacher;
  teacher.vendor_user_id = "t";
  teacher.id = "t";
  teacher.label = "老师";
  teacher.is_teacher = true;
  teacher.can_publish_audio = true;
  teacher.can_publish_video = true;
  teacher.operation_allowed = true;
  s.participants.push_back(std::move(teacher));
  s.connected = true;
  s.room_live = true;
  s.operation_allowed = board;
  s.can_write_board = board;
  s.can_publish_audio = audio;
  s.can_publish_video = true;
  s.can_share_screen = false;
  return s;
}

}  // namespace classroom
