#pragma once
// One PDF on the board of a class of the local classroom service before anyone joins it: the
// file a course asset of a published preparation, the class opened by the teacher, the PDF put
// on its board through the class's document as the teacher's board puts it, and the teacher's
// connection left once the service keeps the board in the class's checkpoint.
#include <chrono>
#include <expected>
#include <string>
#include <thread>

#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/model/preparation_snapshot.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "local_class.hpp"
#include "local_service.hpp"
#include "pdf_fixture.hpp"
#include "published_asset.hpp"

namespace testing_support {

// A `pages`-page PDF at board point (x, y), 400 by 1200 units. Its pages have the object's
// shape, so that the page covers the object and a stroke near its corner lies on the page, and
// are tall enough that the first page still lies under that corner once the reading scenario
// has scrolled it.
inline std::expected<void, std::string> seed_board_pdf(LocalService& service,
                                                       const control::ControlClient& teacher,
                                                       const LocalClass& local, int pages = 3,
                                                       double x = 120, double y = 90) {
  using base::json::Json;
  const auto bytes = test_pdf::make(pages, 800, 2400);
  auto source = publish_single_asset(
      service, teacher, local, "声调.pdf", "pdf",
      hex_of(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
      "课堂PDF");
  if (!source) return std::unexpected(source.error());

  auto room = control::room::RoomClient::join_default(realtime::room_link::opener(), teacher,
                                                      local.tenant, local.lesson_id, true,
                                                      base::Uuid::new_v4().to_string());
  if (!room) return std::unexpected("join: " + room.error());
  auto handle = room->handle();
  if (!handle) return std::unexpected("handle: " + handle.error());
  const std::string session = handle->session_id;
  auto added = control::scene::add_from_preparation(
      *handle, *source, base::Uuid::new_v4(),
      Json{{"x", x}, {"y", y}, {"width", 400}, {"height", 1200}, {"zIndex", 0}}, "0");
  room->leave();
  if (!added) return std::unexpected("add: " + added.error());
  // The teacher's process starts from the class's checkpoint: it must hold the PDF.
  for (int i = 0; i < 200; ++i) {
    const Json state = service.realtime_service(session);
    const Json* materials = base::json::member(
        base::json::member_or_null(base::json::member_or_null(state, "checkpoint"), "scene"),
        "materials");
    if (materials && materials->is_array() && materials->size() == 1) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unexpected(std::string("the class's checkpoint never held the PDF"));
}

}  // namespace testing_support
