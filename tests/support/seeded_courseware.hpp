#pragma once
// A class that holds one web courseware before either process starts, as a class prepared by
// its teacher does: the package folder packed and added to the course's assets, published in a
// preparation, and put on the board by a connection of the teacher that leaves once the
// service's checkpoint holds it.
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/uuid.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/courseware/package/writer.hpp"
#include "core/model/preparation_snapshot.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "local_service.hpp"
#include "support/local_class.hpp"
#include "support/published_asset.hpp"

namespace testing_support {

inline std::expected<void, std::string> seed_courseware(LocalService& service,
                                                        const control::ControlClient& teacher,
                                                        const LocalClass& local,
                                                        const std::filesystem::path& folder,
                                                        const std::string& title) {
  using base::json::Json;
  auto packed = courseware::package::build(folder);
  if (!packed) return std::unexpected("pack: " + packed.error());
  std::ifstream in(packed->archive, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto source =
      publish_single_asset(service, teacher, local, title, "web_package", hex_of(bytes), title);
  if (!source) return std::unexpected(source.error());

  auto room = control::room::RoomClient::join_default(realtime::room_link::opener(), teacher,
                                                      local.tenant, local.lesson_id, true,
                                                      base::Uuid::new_v4().to_string());
  if (!room) return std::unexpected("join: " + room.error());
  auto handle = room->handle();
  if (!handle) return std::unexpected("room: " + handle.error());
  auto scene = control::scene::read_scene(*handle);
  if (!scene) return std::unexpected("scene: " + scene.error());
  const Json& revision = base::json::member_or_null(*scene, "revision");
  const base::Uuid instance = base::Uuid::new_v4();
  // Side by side when there are several, in the board's drop size.
  model::board::Placement placement;
  const Json& listed = base::json::member_or_null(*scene, "materials");
  placement.x = 80 + 460 * static_cast<float>(listed.is_array() ? listed.size() : 0);
  placement.y = 60;
  placement.width = 420;
  placement.height = 315;
  auto added = control::scene::add_from_preparation(
      *handle, *source, instance, placement.serialize(),
      revision.is_string() ? revision.get<std::string>() : std::string("0"));
  if (!added) return std::unexpected("insert: " + added.error());
  // The teacher's processes start from the checkpoint: it must hold the courseware first.
  const bool saved = checkpoint_holds(
      service, handle->session_id,
      [&](const std::set<std::string>& held) { return held.contains(instance.to_string()); });
  room->leave();
  if (!saved) return std::unexpected(std::string("the checkpoint never held the courseware"));
  return {};
}

}  // namespace testing_support
