#pragma once
// What the live steps of the self-checks need of a joined room: the realtime client it opens,
// and the in-process link between two joined rooms. Handed in, so that the steps also run over
// other links.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "core/control/room/room_client.hpp"

namespace checks {

struct LinkedRooms {
  std::unique_ptr<control::room::Transport> first;
  std::unique_ptr<control::room::Transport> second;
  // Sends of both ends above the transports' message limit.
  std::function<std::size_t()> oversized_sends;
};

using RoomLinker = std::function<std::expected<LinkedRooms, std::string>(
    const control::room::RoomClient& first, const control::room::RoomClient& second)>;

struct LiveParts {
  control::room::RealtimeOpener open;
  RoomLinker link;
};

// Rooms open real realtime clients and are linked by a loopback pair.
LiveParts loopback_parts();

}  // namespace checks
