#pragma once
// The joined room's realtime link over the realtime client: what the room opens its session's
// event stream with.
#include "core/control/room/realtime_link.hpp"
#include "core/realtime/client/client.hpp"

namespace realtime::room_link {

// The room's view of the client's shared state.
control::room::RoomState room_state(const client::RealtimeState& state);

// Opens a realtime client per join; a transport the room pumps that is not an event transport
// moves nothing.
control::room::RealtimeOpener opener(client::OpenOptions options = {});

}  // namespace realtime::room_link
