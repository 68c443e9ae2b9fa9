/*
 * Shares an asset with a class by way of the course's import preparation. The asset is appended to
 * that preparation, which is saved and published; the published snapshot is then read back as
 * class entries, and the entry of the new item is picked from them. Each step needs the result of
 * the one before, and the first error ends the chain and is returned as text.
 */
#include "desktop/cloud_scene/share.hpp"

#include <algorithm>
#include <mutex>

#include "core/control/materials/library.hpp"
#include "desktop/cloud_scene/operations.hpp"

namespace cloud_scene {

namespace {

using Failure = std::unexpected<std::string>;

// Saves to the one "课堂导入" preparation of a course follow each other in this process, so
// each appends to what the one before it saved.
std::mutex& class_import_lock() {
  // A local static is built on first use, and the language makes that safe when several threads
  // arrive together.
  static std::mutex lock;
  return lock;
}

// Steps under the lock: the item appended, saved and published. The published version's id
// and the item.
std::expected<std::pair<std::string, model::preparation::Item>, std::string> publish_item(
    const control::room::RoomHandle& room, std::string_view course_id,
    model::preparation::LessonStage stage, const model::assets::Asset& asset) {
  // Taken before the library is listed, not just around the save: two first shares at once could
  // otherwise both miss the title and each create a preparation.
  std::lock_guard lock(class_import_lock());
  const auto& client = room.control;
  auto item = control::materials::get_manifest(client, room.tenant, asset);
  if (!item) return Failure(item.error());
  // Set before the item is appended, so the saved preparation and the returned item carry the same
  // stage.
  item->stage = stage;
  auto library = control::materials::list_course_library(client, room.tenant, course_id);
  if (!library) return Failure(library.error());
  const auto found = std::ranges::find(library->preparations, kClassImportTitle,
                                       &control::materials::Summary::title);
  auto preparation = found != library->preparations.end()
                         ? control::materials::get_preparation(client, room.tenant, found->id)
                         : control::materials::create_preparation(client, room.tenant, course_id,
                                                                  kClassImportTitle);
  if (!preparation) return Failure(preparation.error());
  // A copy goes in, because the item itself is returned after publishing.
  preparation->items.push_back(*item);
  auto saved = control::materials::save_preparation(client, room.tenant, *preparation);
  if (!saved) return Failure(saved.error());
  // Publishes what the save returned, not the local preparation that was sent.
  auto published = control::materials::publish_preparation(client, room.tenant, *saved);
  if (!published) return Failure(published.error());
  return std::pair{std::move(*published), std::move(*item)};
}

}  // namespace

std::expected<std::pair<std::vector<ClassMaterial>, std::vector<model::preparation::Stage>>,
              std::string>
class_materials(const control::room::RoomHandle& room, std::string_view snapshot_id) {
  const auto id = base::Uuid::parse(snapshot_id);
  // The parsed id serves twice: its standard text form goes into the fetch, and the id itself into
  // the source of each entry.
  if (!id) return Failure(std::string(kBadSnapshotText));
  auto snapshot = fetch_preparation_snapshot(room.control, room.tenant, id->to_string());
  if (!snapshot) return Failure(snapshot.error());
  std::vector<ClassMaterial> out;
  out.reserve(snapshot->items.size());
  // Entries keep the snapshot's item order, which the backward search in shared_entry relies on.
  for (const auto& item : snapshot->items) {
    out.push_back(ClassMaterial{item.label,
                                model::board::Source{model::board::Source::File{
                                    item.asset_version_id, item.manifest_id, *id, item.id}},
                                item.stage});
  }
  return std::pair{std::move(out), std::move(snapshot->stages)};
}

std::expected<ClassMaterial, std::string> shared_entry(const std::vector<ClassMaterial>& entries,
                                                       const base::Uuid& item,
                                                       const base::Uuid& version) {
  // Gives null for a source that is not a file, so both searches skip such entries.
  const auto file = [](const ClassMaterial& m) {
    return std::get_if<model::board::Source::File>(&m.source.value);
  };
  // The item id is tried over all entries before any match by version, since one asset version can
  // stand in several items.
  for (const auto& entry : entries)
    if (const auto* f = file(entry); f && f->source_item_id == item) return entry;
  // From the back, because publish_item appends: with versions A, B, A and no matching item id, a
  // search for A returns the third entry.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (const auto* f = file(*it); f && f->asset_version_id == version) return *it;
  return Failure(std::string(kSharedItemMissingText));
}

std::expected<ClassMaterial, std::string> share_into_class(const control::room::RoomHandle& room,
                                                           std::string_view course_id,
                                                           model::preparation::LessonStage stage,
                                                           const model::assets::Asset& asset,
                                                           materials::ProgressText& progress) {
  materials::report_progress(progress, kSharingText);
  // The lock is released when this returns, so reading the snapshot back below does not hold up
  // other shares.
  auto published = publish_item(room, course_id, stage, asset);
  if (!published) return Failure(published.error());
  const auto& [snapshot_id, item] = *published;
  const auto item_id = base::Uuid::parse(item.id);
  if (!item_id) return Failure(std::string(kBadItemIdText));
  // Only this kind of source names an asset version, which shared_entry needs for its second
  // search.
  const auto* source = std::get_if<model::preparation::Source::AssetVersion>(&item.source.value);
  if (!source) return Failure(std::string(kItemNotReadyText));
  const auto version = base::Uuid::parse(source->asset_version_id);
  if (!version) return Failure(std::string(kBadVersionText));
  auto entries = class_materials(room, snapshot_id);
  if (!entries) return Failure(entries.error());
  return shared_entry(entries->first, *item_id, *version);
}

}  // namespace cloud_scene
