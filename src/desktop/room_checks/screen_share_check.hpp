#pragma once
// The screen share scenario of the two-process media check: the teacher shares a screen and
// stops; the student shares once the teacher grants it; while the student shares the teacher's
// picker stays closed; revoking the right ends the student's share. Each of the five steps
// converges on both sides (own share, the peer's screen arriving, the student's right) before
// the two meet at a barrier file. Sources come from the picker the header's share button opens,
// and only screens are chosen, never windows.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::screen_share_check {

using base::json::Json;
using Room = gui::Entity<room::RoomView>;

struct ShareRow {
  std::string_view label;
  std::optional<std::string_view> sharer;  // the role text expected to share
  bool student_may_share = false;
};
const std::array<ShareRow, 5>& share_rows();

// The entry to share from the open picker's list (none: the picker is closed). Fails with the
// sentence of what the picker lacks.
std::uint32_t pick_screen_source(const call_session::ScreenSourceList* open_list, bool capture);

// What one probe reads of the call.
struct ShareReading {
  Json status;
  bool own_permission = false;
  std::uint64_t remote_screen_frames = 0;  // the newest remote screen frame's number, 0 for none
};
struct ProbeAnswer {
  bool converged = false;
  bool own_permission = false;
};
// Fails when the call left phase 2.
ProbeAnswer probe_on(const ShareReading& reading, const ShareRow& row, std::string_view role,
                     bool teacher);
bool own_sharing(const Json& status);

std::expected<ShareReading, std::string> share_reading(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room);

inline constexpr const char* kScreenShareLine =
    "CLASSROOM_SCREEN_SHARE_OK teacher=true student_allowed=true one_at_a_time=true "
    "revoke_stops=true capture={}";

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::screen_share_check
