#pragma once
// A course file put on the local service and published as the only item of a preparation, as a
// teacher does before class: what a seeded class board inserts through the real operation.
#include <chrono>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/paths.hpp"
#include "core/model/board.hpp"
#include "core/model/preparation_snapshot.hpp"
#include "local_class.hpp"
#include "local_service.hpp"

namespace testing_support {

inline std::string hex_of(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

// The board source of file `name` (of `kind`, bytes `hex`) once published in preparation `title`.
inline std::expected<model::board::Source, std::string> publish_single_asset(
    LocalService& service, const control::ControlClient& teacher, const LocalClass& local,
    const std::string& name, const std::string& kind, const std::string& hex,
    const std::string& title) {
  using base::json::Json;
  namespace mat = control::materials;
  service.assets(Json{{"add", Json::array({Json{{"courseId", local.course_id},
                                                {"name", name},
                                                {"kind", kind},
                                                {"originalHex", hex}}})}});
  auto prep = mat::create_preparation(teacher, local.tenant, local.course_id, title);
  if (!prep) return std::unexpected("preparation: " + prep.error());
  auto library = mat::list_course_library(teacher, local.tenant, local.course_id);
  if (!library) return std::unexpected("library: " + library.error());
  for (const auto& asset : library->assets) {
    if (asset.name != name) continue;
    auto manifest = mat::get_manifest(teacher, local.tenant, asset);
    if (!manifest) return std::unexpected("manifest: " + manifest.error());
    prep->items.push_back(*manifest);
  }
  if (prep->items.size() != 1) return std::unexpected(name + " is not listed once");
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
  const auto& item = version->items.front();
  return model::board::Source{model::board::Source::File{item.asset_version_id, item.manifest_id,
                                                         *base::Uuid::parse(*published), item.id}};
}

// Waits up to 20 s for the service's saved checkpoint of `session` to hold the materials `done`
// asks for (given the ids it holds): a class's processes start from that checkpoint.
template <typename Done>
bool checkpoint_holds(LocalService& service, const std::string& session, Done done) {
  for (int i = 0; i < 400; ++i) {
    const Json stats = service.realtime_service(session);
    const Json& materials = base::json::member_or_null(
        base::json::member_or_null(base::json::member_or_null(stats, "checkpoint"), "scene"),
        "materials");
    std::set<std::string> held;
    if (materials.is_array())
      for (const Json& m : materials)
        if (const Json& id = base::json::member_or_null(m, "id"); id.is_string())
          held.insert(id.get<std::string>());
    if (done(held)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testing_support
