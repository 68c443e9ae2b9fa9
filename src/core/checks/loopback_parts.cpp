/*
 * Joins two room clients in one process through a pair of loopback transports, so the live checks
 * can exchange events. The returned parts hold an opener and a link function, which gives the
 * caller both transports and a shared counter.
 */
#include "core/checks/live_parts.hpp"

#include "core/realtime/room_link/room_link.hpp"
#include "core/transport/loopback/loopback.hpp"

namespace checks {

LiveParts loopback_parts() {
  LiveParts parts;
  parts.open = realtime::room_link::opener();
  parts.link =
      [](const control::room::RoomClient& first,
         const control::room::RoomClient& second) -> std::expected<LinkedRooms, std::string> {
    auto pair = transport::loopback::loopback_transports(first, second);
    if (!pair) return std::unexpected(pair.error());
    // Moving the owners into linked leaves both transport objects where they are, so the counter's
    // plain pointers stay valid while linked keeps them.
    const transport::loopback::LoopbackTransport* a = pair->first.get();
    const transport::loopback::LoopbackTransport* b = pair->second.get();
    LinkedRooms linked;
    linked.oversized_sends = [a, b] { return a->oversized_sends() + b->oversized_sends(); };
    linked.first = std::move(pair->first);
    linked.second = std::move(pair->second);
    return linked;
  };
  return parts;
}

}  // namespace checks
