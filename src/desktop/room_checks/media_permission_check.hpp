#pragma once
// The media permission scenario of the two-process media check: the teacher withdraws and gives
// back the student's audio, video and board-and-materials rights in ten steps; at every step both
// sides wait until the call and the shared document show the step (the teacher by counting the
// student's real decoded sound and received pictures), without the class moving to another media
// room, and meet at a barrier file before the next step.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::media_permission_check {

using base::json::Json;
using Room = gui::Entity<room::RoomView>;

struct PermissionStep {
  std::string_view kind;  // "audio", "video", "operation", or empty: only the student acts
  std::uint32_t step = 0;
  bool granted = false;
  bool expect_microphone = false;
  bool expect_camera = false;
};
const std::array<PermissionStep, 10>& permission_steps();

// The teacher's quiet window and flow counts start here; cleared after every step's action.
struct MediaFlowBaseline {
  gui::TimePoint at;
  std::uint64_t frames = 0;
  std::uint64_t audio = 0;
};
using Baseline = std::optional<MediaFlowBaseline>;

// What one settle test reads of the room, in one update of its window.
struct SettleReading {
  std::string room_error;  // the last room command's failure
  bool command_in_flight = false;
  Json document;  // the shared classroom document
  Json status;    // the call status
  std::uint64_t remote_frames = 0;
  gui::TimePoint now;
  // The class's media epoch as the scenario found it: no step may move the class off it.
  std::string expected_epoch;
};

// The first participant whose "role" is "student" and "status" "present"; none without one.
const Json* first_present_student(const Json& document);

// Whether the room shows the step. Fails the check on a room command failure and, at the
// teacher's side, on a microphone that is not off. Updates the baseline in place.
bool settled_on(const SettleReading& reading, const PermissionStep& row, bool teacher,
                Baseline& baseline);
// After the student's attempt to switch a withdrawn device on: the status must still show it off.
void require_bypass_refused(const Json& status, std::uint32_t step);

// The room's media state on one line, for the settle failure.
Json describe_media_state(const room::RoomView& view, const gui::App& app);

// One update of the window each.
std::expected<void, std::string> apply_step(gui::App& app, gui::AnyWindowHandle window,
                                            const Room& room, bool teacher,
                                            const PermissionStep& row);
std::expected<bool, std::string> settled(gui::App& app, gui::AnyWindowHandle window,
                                         const Room& room, const PermissionStep& row, bool teacher,
                                         Baseline& baseline);
std::expected<std::string, std::string> media_state(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room);

inline constexpr const char* kPermissionLine =
    "CLASSROOM_MEDIA_PERMISSION_OK revoke_audio_video=true "
    "combined_board_material_grant_revoke=true no_reconnect=true disabled_controls=true "
    "microphone_given_back_reopens=true camera_waits=true own_mute_kept=true "
    "local_mute_preserved=true actual_frames=true capture=false";

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::media_permission_check
