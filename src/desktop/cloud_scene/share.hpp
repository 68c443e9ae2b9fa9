#pragma once
// Bringing a new asset into a running class: it becomes an item of the course's "课堂导入"
// preparation, which is saved and published, and the published item is what the board inserts.
// Blocking; background jobs only.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/control/room/room_client.hpp"
#include "core/materials/progress.hpp"
#include "core/model/assets.hpp"
#include "core/model/preparation.hpp"
#include "core/model/preparation_snapshot.hpp"
#include "desktop/cloud_scene/insert.hpp"

namespace cloud_scene {

inline constexpr std::string_view kClassImportTitle = "课堂导入";
inline constexpr std::string_view kSharingText = "正在共享到课堂…";
inline constexpr std::string_view kBadItemIdText = "素材编号无效";
inline constexpr std::string_view kItemNotReadyText = "素材尚未就绪";
inline constexpr std::string_view kBadVersionText = "素材版本无效";
inline constexpr std::string_view kSharedItemMissingText = "备课版本中找不到刚共享的素材";

// The published version's items as board materials, with its stages.
std::expected<std::pair<std::vector<ClassMaterial>, std::vector<model::preparation::Stage>>,
              std::string>
class_materials(const control::room::RoomHandle& room, std::string_view snapshot_id);

// The snapshot's entry for the item: by its id, else the last of its asset version.
std::expected<ClassMaterial, std::string> shared_entry(const std::vector<ClassMaterial>& entries,
                                                       const base::Uuid& item,
                                                       const base::Uuid& version);

std::expected<ClassMaterial, std::string> share_into_class(const control::room::RoomHandle& room,
                                                           std::string_view course_id,
                                                           model::preparation::LessonStage stage,
                                                           const model::assets::Asset& asset,
                                                           materials::ProgressText& progress);

}  // namespace cloud_scene
