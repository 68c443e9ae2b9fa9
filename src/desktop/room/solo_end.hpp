#pragma once
// When an ended free board may close without waiting for the end to be confirmed: the
// confirmation waits for peers, and a class of one has none. Once its own document reads
// "ended" with nothing left to send, the checkpoint taken on leaving carries the end to the
// service, so closing then loses nothing.
#include "core/control/room/room_state.hpp"

namespace room {

// A single-participant room whose document reads "ended" (confirmed or not) while no
// submission of this client is outstanding.
bool solo_end_written(const control::room::RoomState& state);

// The room view's automatic leave on adopting `fresh` over `held`: the first state of a free
// board whose end is confirmed, or whose end is written with nothing pending.
bool solo_leave_due(const control::room::RoomState& held, const control::room::RoomState& fresh);

}  // namespace room
