#pragma once
// The material permission scenario over a teacher's and a student's room view of one class: the
// teacher's grant of "operation" switches the student's writing tools on with the grant notice,
// yet the granted student's drags, resizes and closes leave the teacher's windows where they are;
// the revoke takes the tools away, locks the student's selection and shows the lock notice. The
// judges are apart from the rooms so that their tables can be tested.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/scene/model.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::material_permission_check {

using Room = gui::Entity<room::RoomView>;

inline constexpr std::string_view kResultLine =
    "MATERIAL_PERMISSION_UI_OK authorized_drag=false authorized_resize=false "
    "authorized_close=false shared_state=true revoked_tools=false permit_notice=true";
// Where the bench starts timing the scenario.
inline constexpr std::string_view kStarts = "material permission starts";
inline constexpr std::string_view kNotConverged =
    "material permission or student edit did not converge";
inline constexpr std::string_view kGrantedTools = "a granted student has the writing tools";
inline constexpr std::string_view kGrantedNotice = "a granted student sees the notice";
inline constexpr std::string_view kLayoutChanged = "an authorized student changed the layout";
inline constexpr std::string_view kRevokedTools = "a revoked student keeps a writing tool";
inline constexpr std::string_view kRevokedSelection =
    "a revoked student's selection is still editable";
inline constexpr std::string_view kRevokedNotice = "a revoked student sees the notice";

// The room's numbered actions the student runs: the granted student's drag, resize and close of
// a window; the revoked student's scale, raise and page turn; the video's play, seek and pause.
inline constexpr std::uint64_t kAuthorizedArrange = 41;
inline constexpr std::uint64_t kRevokedEdit = 6;
inline constexpr std::uint64_t kVideoActions[] = {13, 14, 15};

// The student's own "canWriteBoard" and "canEditMaterials" are both booleans equal to the
// expected grant; a missing one never matches.
bool own_grant_is(const base::json::Json& participant, bool expected);

// Per shared video on a board: whether it plays. Positions drift between two players, the state
// they share does not.
using MediaState = std::map<base::Uuid, bool>;

// What the checks read of the student's board and room.
struct StudentBoard {
  bool tools = false;
  scene::Tool tool = scene::Tool::Select;
  std::optional<scene::Id> selected;
  bool selected_locked = false;
  std::vector<std::string> notices;  // the icons of the permission notices shown, in order
};
// The granted student's first failure: no writing tools, or notices other than exactly "pen".
std::optional<std::string> granted_failure(const StudentBoard& board);
// The revoked student's first failure: a writing tool, an unlocked or empty selection, notices
// other than exactly "lock".
std::optional<std::string> revoked_failure(const StudentBoard& board);

StudentBoard student_board(const room::RoomView& student, const gui::App& app);
MediaState media_state(const room::RoomView& room, const gui::App& app);
// The assertions on the revoked student's board, inside an update of the student's room.
void check_revoked(room::RoomView& student, room::RoomView::Cx& cx);

// Draws one room in the window that shows the rooms (a room's players and pages settle only
// while it is drawn); empty where the window draws both by itself.
using ShowRoom = std::function<void(const Room& room, gui::Window& window, gui::App& app)>;

// Until the student's own grant is `expected`, both rooms are settled with one listing and one
// media state; 15 s at most, polled every 50 ms, both rooms drawn (the teacher's, then the
// student's) before each poll.
gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, Room teacher, Room student,
                    bool expected, check_support::Waits& waits, ShowRoom show = {});

// The scenario; prints the result line. "WEXA_VIDEO_SCENE_TEST" adds the video actions.
gui::Task<void> scenario(gui::App& app, gui::AnyWindowHandle window, Room teacher, Room student,
                         check_support::Waits& waits, ShowRoom show = {});

}  // namespace room_checks::material_permission_check
