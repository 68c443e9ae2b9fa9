/*
 * Reads a free board's end from its document and spots the change to it between two room states.
 */
#include "desktop/room/solo_end.hpp"

namespace room {

bool solo_end_written(const control::room::RoomState& state) {
  if (!state.is_solo() || state.pending) return false;
  const auto& status = base::json::member_or_null(state.session(), "status");
  return status.is_string() && status.get_ref<const std::string&>() == "ended";
}

bool solo_leave_due(const control::room::RoomState& held, const control::room::RoomState& fresh) {
  if (!fresh.is_solo()) return false;
  // An end first written and later confirmed answers true at both changes.
  return (fresh.is_ended() && !held.is_ended()) ||
         (solo_end_written(fresh) && !solo_end_written(held));
}

}  // namespace room
