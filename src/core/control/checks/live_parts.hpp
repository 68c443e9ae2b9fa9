#pragma once
// What the live steps of the self-checks need from the layers above the service client: the
// realtime client a room opens, and the in-process link between two joined rooms.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "core/control/room/room_client.hpp"

namespace control::checks {

struct LinkedRooms {
  std::unique_ptr<room::Transport> first;
  std::unique_ptr<room::Transport> second;
  // Sends of both ends above the transports' message limit.
  std::function<std::size_t()> oversized_sends;
};

using RoomLinker = std::function<std::expected<LinkedRooms, std::string>(
    const room::RoomClient& first, const room::RoomClient& second)>;

struct LiveParts {
  room::RealtimeOpener open;
  RoomLinker link;
};

}  // namespace control::checks
