#pragma once
// Pictures on the board of a class of the local classroom service before anyone joins it: each a
// PNG made here, a course asset published in a preparation of its own, put on the board through
// the class's document in the given order (so the first is drawn lowest), by a connection of the
// teacher that leaves once the service's checkpoint holds them all.
#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/model/board.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "local_class.hpp"
#include "local_service.hpp"
#include "png_fixture.hpp"
#include "published_asset.hpp"

namespace testing_support {

struct BoardPicture {
  std::string name;  // the asset's file name, "….png"
  std::uint32_t rgb = 0;
  model::board::Placement placement;
};

// Two pictures of one size: the upper one overlaps the lower one's right part and leaves its
// left edge free to press; both lie right of where the pen live scenario draws and erases.
inline std::vector<BoardPicture> two_overlapping_pictures() {
  const auto at = [](float x, float y) {
    model::board::Placement p;
    p.x = x;
    p.y = y;
    p.width = 420;
    p.height = 315;
    return p;
  };
  return {{"红.png", 0xC83C28, at(700, 80)}, {"蓝.png", 0x3C78C8, at(940, 220)}};
}

inline std::expected<void, std::string> seed_board_pictures(
    LocalService& service, const control::ControlClient& teacher, const LocalClass& local,
    const std::vector<BoardPicture>& pictures) {
  using base::json::Json;
  std::vector<model::board::Source> sources;
  for (const BoardPicture& p : pictures) {
    auto source =
        publish_single_asset(service, teacher, local, p.name, "image",
                             hex_of(test_png::solid(96, 72, p.rgb)), "课堂图片 " + p.name);
    if (!source) return std::unexpected(p.name + ": " + source.error());
    sources.push_back(*source);
  }

  auto room = control::room::RoomClient::join_default(realtime::room_link::opener(), teacher,
                                                      local.tenant, local.lesson_id, true,
                                                      base::Uuid::new_v4().to_string());
  if (!room) return std::unexpected("join: " + room.error());
  auto handle = room->handle();
  if (!handle) {
    room->leave();
    return std::unexpected("room: " + handle.error());
  }
  std::set<std::string> wanted;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // Each insert names the revision the one before it left.
    auto scene = control::scene::read_scene(*handle);
    if (!scene) {
      room->leave();
      return std::unexpected("scene: " + scene.error());
    }
    const Json& revision = base::json::member_or_null(*scene, "revision");
    const base::Uuid instance = base::Uuid::new_v4();
    model::board::Placement placement = pictures[i].placement;
    placement.z_index = static_cast<std::int32_t>(i);
    auto added = control::scene::add_from_preparation(
        *handle, sources[i], instance, placement.serialize(),
        revision.is_string() ? revision.get<std::string>() : std::string("0"));
    if (!added) {
      room->leave();
      return std::unexpected(pictures[i].name + " insert: " + added.error());
    }
    wanted.insert(instance.to_string());
  }
  // The processes start from the checkpoint: it must hold every picture first.
  const bool saved =
      checkpoint_holds(service, handle->session_id,
                       [&](const std::set<std::string>& held) { return held == wanted; });
  room->leave();
  if (!saved) return std::unexpected(std::string("the checkpoint never held the pictures"));
  return {};
}

}  // namespace testing_support
