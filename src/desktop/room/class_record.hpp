#pragma once
// The class state the room hands the classroom window on each render, worked out from the room
// state alone: the status line with the class timer and rights, the notice line, the present
// participants with their binding, hand and stars, the recording qualities the board can fill.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/room/room_state.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace room {

using base::json::Json;
using workspace::room::ClassroomRoomState;
using workspace::room::LiveParticipant;
using workspace::room::RecordingQualityChoice;

struct RecordingQuality {
  std::uint32_t lines;
  std::string_view label;
};
inline constexpr std::array<RecordingQuality, 4> RECORDING_QUALITIES{
    {{720, "720p"}, {1080, "1080p"}, {1440, "2K"}, {2160, "4K"}}};

// The teacher's local recording as the bars show it.
// The board rectangle handed to the recorder, in the window's logical pixels.
struct CropRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CropRect&) const = default;
};

struct RecordingState {
  std::optional<std::string> file;  // set while a recording runs
  std::optional<CropRect> crop;
  std::uint32_t lines = 0;
  std::optional<std::chrono::steady_clock::time_point> failed_at;
  std::string notice;
  // (sent, total) bytes of the upload in progress.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> upload;
};

namespace recording {
// session.recording when a boolean, else session.policy.recordingDefault when a boolean, else
// off.
bool is_enabled(const Json& session);
// Whether a board of w × h logical pixels at scale s fills `lines`.
bool quality_fits(std::uint32_t lines, float w, float h, float scale);
}  // namespace recording

// "mm:ss" under an hour, else "h:mm:ss"; none without an RFC 3339 "clockOrigin".
std::optional<std::string> class_timer(const Json& session,
                                       std::chrono::system_clock::time_point now);

// Some entry of `hands` names the participant with "raised" exactly true.
bool hand_raised(const Json& hands, const Json& id);

// Messages of others after the one last read (all of them when it is none or no longer listed).
std::uint32_t unread_messages(const Json& messages, const std::optional<std::string>& last_read,
                              const Json& own_id);
// The id of the newest message, if it has one.
std::optional<std::string> newest_message_id(const Json& messages);

// (participant id value, stars) for each of the document's participants, in order.
std::vector<std::pair<Json, std::uint64_t>> reward_counts(const Json& document);

std::vector<LiveParticipant> live_participants(
    const Json& participants, const Json& bindings, const Json& local_id, const Json& hands,
    const std::vector<std::pair<Json, std::uint64_t>>& counts);

std::vector<RecordingQualityChoice> recording_quality_choices(float w, float h, float scale);

// Everything the record is made of besides the room state.
struct RecordInputs {
  std::string command_notice;
  std::string notice;
  bool members_panel = false;
  bool messages_panel = false;
  std::optional<std::string> last_read_message;
  bool grant_in_flight = false;
  bool media_join_wanted = false;
  bool own_call_running = false;  // this room's call in a phase other than 0
  const RecordingState* recording = nullptr;
  float board_width = 0, board_height = 0, scale = 1;
  std::chrono::system_clock::time_point now;
};

ClassroomRoomState class_record(const control::room::RoomState& state, const RecordInputs& in);

}  // namespace room
