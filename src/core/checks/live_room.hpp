#pragma once
// The live room self-check: a student cannot open the class; teacher and student meet, chat and
// raise a hand over an in-process event transport; an optional forced cut heals with the same
// lease; the student leaves and rejoins with the history kept; the teacher's end reaches both.
#include <expected>
#include <string>

#include "core/checks/live_parts.hpp"
#include "core/control/control_client.hpp"

namespace checks {

inline constexpr const char* kRoomRecoveryOk =
    "ROOM_NETWORK_RECOVERY_OK forced_tcp_close=true unchanged_event_lease=true "
    "history_preserved=true";
inline constexpr const char* kRoomSmokeOk =
    "ROOM_SMOKE_OK event_transport=true teacher_student=true chat=true hands=true "
    "leave_rejoin=true ended=true";
inline constexpr const char* kChatText = "你好，来自真实 Vorn 客户端 🪴";

// Prints its result lines; the failure text otherwise.
std::expected<void, std::string> run_live_room_check(const LiveParts& live,
                                                     control::ControlClient teacher,
                                                     control::ControlClient student,
                                                     std::string tenant, std::string lesson);

}  // namespace checks
