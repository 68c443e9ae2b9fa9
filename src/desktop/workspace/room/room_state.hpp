#pragma once
// The class state the live room view hands the classroom window on each of its renders: plain
// values built whole and compared field by field, so the classroom keeps no reference into the
// room. It lives below the board so that both the classroom window and the room include it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace workspace::room {

// One present participant.
struct LiveParticipant {
  std::string vendor_user_id;  // the media user id; empty without a media binding
  std::string id;
  std::string label;  // "我", "老师" or "学生"
  std::uint64_t reward_count = 0;
  bool is_teacher = false;
  bool can_publish_audio = false;
  bool can_publish_video = false;
  bool operation_allowed = false;
  bool hand_raised = false;
  friend bool operator==(const LiveParticipant&, const LiveParticipant&) = default;
};

struct RecordingQualityChoice {
  std::string label;
  std::uint32_t lines = 0;
  bool available = false;
  friend bool operator==(const RecordingQualityChoice&, const RecordingQualityChoice&) = default;
};

struct ClassroomRoomState {
  std::string status_line;
  std::string notice_line;  // empty when none
  std::vector<LiveParticipant> participants;
  std::uint32_t recording_lines = 0;
  // Absent unless the teacher records; absent and empty are different records.
  std::optional<std::vector<RecordingQualityChoice>> recording_qualities;
  std::uint64_t own_reward_count = 0;
  bool connected = false;
  bool is_teacher = false;
  bool shared_room = false;
  bool operation_allowed = false;  // writing and the materials: both rights
  // The board's writing tools: the teacher's, or a student's with the right to write, which the
  // class document alone asks of ink and texts.
  bool can_write_board = false;
  bool can_publish_audio = false;
  bool can_publish_video = false;
  bool can_share_screen = false;
  bool can_end_class = false;
  bool members_panel_open = false;
  bool messages_panel_open = false;
  std::uint32_t unread_messages = 0;  // others' messages since the chat was last open
  bool room_live = false;
  bool live_path = false;             // the class's event path is up
  bool in_step = false;               // and the board holds the teacher's last commit
  std::uint8_t hand_state = 2;        // 0 down, 1 raised, 2 no hand control
  std::uint8_t media_action = 0;      // 0 none, 1 connecting, 2 the call can be (re)started
  std::uint8_t recording_switch = 2;  // 0 off, 1 on, 2 no record control
  friend bool operator==(const ClassroomRoomState&, const ClassroomRoomState&) = default;
};

}  // namespace workspace::room
