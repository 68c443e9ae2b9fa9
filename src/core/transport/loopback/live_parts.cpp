/*
 * Fills the self-checks' hooks: one opens real room clients, the other joins two rooms with a
 * loopback pair and passes on the error text if a room has no media binding.
 */
#include "core/transport/loopback/live_parts.hpp"

#include "core/realtime/room_link/room_link.hpp"
#include "core/transport/loopback/loopback.hpp"

namespace transport::loopback {

control::checks::LiveParts live_parts() {
  control::checks::LiveParts parts;
  parts.open = realtime::room_link::opener();
  parts.link = [](const control::room::RoomClient& first, const control::room::RoomClient& second)
      -> std::expected<control::checks::LinkedRooms, std::string> {
    auto pair = loopback_transports(first, second);
    if (!pair) return std::unexpected(pair.error());
    // Taken before ownership moves into linked; the objects keep their addresses. The counter
    // callback owns neither end, so it must not be called once they are destroyed.
    const LoopbackTransport* a = pair->first.get();
    const LoopbackTransport* b = pair->second.get();
    control::checks::LinkedRooms linked;
    linked.oversized_sends = [a, b] { return a->oversized_sends() + b->oversized_sends(); };
    linked.first = std::move(pair->first);
    linked.second = std::move(pair->second);
    return linked;
  };
  return parts;
}

}  // namespace transport::loopback
