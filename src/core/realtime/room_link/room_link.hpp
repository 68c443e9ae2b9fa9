#pragma once
// The joined room's realtime link over the realtime client: what the room opens its session's
// event stream with.
#include "core/control/room/realtime_link.hpp"
#include "core/realtime/client/client.hpp"

namespace realtime::room_link {

// What the last room state was made of: a state whose chat lines or scene did not change since
// hands the room the same JSON again instead of a new copy.
struct RoomStateCache {
  client::Messages messages;
  std::shared_ptr<const base::json::Json> messages_json;
  client::PublishedScene scene;
  std::shared_ptr<const base::json::Json> scene_json;
};

// The room's view of the client's shared state.
control::room::RoomState room_state(const client::RealtimeState& state,
                                    RoomStateCache* cache = nullptr);

// Opens a realtime client per join; a transport the room pumps that is not an event transport
// moves nothing.
control::room::RealtimeOpener opener(client::OpenOptions options = {});

}  // namespace realtime::room_link
