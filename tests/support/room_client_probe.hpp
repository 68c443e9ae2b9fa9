#pragma once
// Builds a joined room over a given realtime link, and breaks the room lock as a holder that
// fails abnormally would.
#include <memory>
#include <stdexcept>
#include <string>

#include "core/control/room/room_client.hpp"

namespace control::room {

struct RoomClientProbe {
  static RoomClient make(ControlClient control, std::string tenant,
                         std::unique_ptr<RealtimeLink> link) {
    return RoomClient(std::move(control), std::move(tenant), std::move(link));
  }
  static void break_lock(const RoomClient& room) {
    try {
      room.room_->with([](auto&) { throw std::runtime_error("broken by a test"); });
    } catch (const std::runtime_error&) {
    }
  }
};

}  // namespace control::room
