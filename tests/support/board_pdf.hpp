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

namespace testing_support {

inline std::string hex_of(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// A `pages`-page PDF at board point (x, y), 400 by 1200 units. Its pages have the object's
// shape, so that the page covers the object and a stroke near its corner lies on the page, and
// are tall enough that the first page still lies under that corner once the reading scenario
// has scrolled it.
inline std::expected<void, std::string> seed_board_pdf(LocalService& service,
                                                       const control::ControlClient& teacher,
                                                       const LocalClass& local, int pages = 3,
                                                       double x = 120, double y = 90) {
  using base::json::Json;
  namespace mat = control::materials;
  service.assets(Json{
      {"add", Json::array({Json{{"courseId", local.course_id},
                                {"name", "声调.pdf"},
                                {"kind", "pdf"},
                                {"originalHex", hex_of(test_pdf::make(pages, 800, 2400))}}})}});
  auto prep = mat::create_preparation(teacher, local.tenant, local.course_id, "课堂PDF");
  if (!prep) return std::unexpected("preparation: " + prep.error());
  auto library = mat::list_course_library(teacher, local.tenant, local.course_id);
  if (!library) return std::unexpected("library: " + library.error());
  for (const auto& asset : library->assets) {
    auto manifest = mat::get_manifest(teacher, local.tenant, asset);
    if (!manifest) return std::unexpected("manifest: " + manifest.error());
    prep->items.push_back(*manifest);
  }
  if (prep->items.size() != 1) return std::unexpected(std::string("the course holds other files"));
  if (auto saved = mat::save_preparation(teacher, local.tenant, *prep); !saved)
    return std::unexpected("save: " + saved.error());
  auto stored = mat::get_preparation(teacher, local.tenant, prep->id);
  if (!stored) return std::unexpected("read back: " + stored.error());
  auto published = mat::publish_preparation(teacher, local.tenant, *stored);
  if (!published) return std::unexpected("publish: " + published.error());
  auto path = mat::asset_path(local.tenant, "preparation-snapshots/" + mat::segment(*published));
  if (!path) return std::unexpected(path.error());
  auto version = teacher.request<model::preparation_snapshot::Snapshot>("GET", *path, std::nullopt);
  if (!version || version->items.size() != 1)
    return std::unexpected("version: " + (version ? std::string("not one item") : version.error()));
  const auto& item = version->items[0];
  const model::board::Source source{model::board::Source::File{
      item.asset_version_id, item.manifest_id, *base::Uuid::parse(*published), item.id}};

  auto room = control::room::RoomClient::join_default(realtime::room_link::opener(), teacher,
                                                      local.tenant, local.lesson_id, true,
                                                      base::Uuid::new_v4().to_string());
  if (!room) return std::unexpected("join: " + room.error());
  auto handle = room->handle();
  if (!handle) return std::unexpected("handle: " + handle.error());
  const std::string session = handle->session_id;
  auto added = control::scene::add_from_preparation(
      *handle, source, base::Uuid::new_v4(),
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
