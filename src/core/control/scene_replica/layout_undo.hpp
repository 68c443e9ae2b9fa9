#pragma once
// Undo and redo of this participant's layout changes for the whole class: a replay becomes an
// ordinary placement operation with the object's expected revision, prepared in the replica.
#include <expected>
#include <string>
#include <string_view>

#include "core/control/scene_replica/replica.hpp"

namespace control::scene_replica {

inline constexpr std::string_view kUnsavedText = "请等当前改动保存完成后再撤销或重做";
inline constexpr std::string_view kNoLayoutText = "没有可撤销或重做的共享布局";
inline constexpr std::string_view kDeletedText = "该课件已被删除，未恢复旧对象";
inline constexpr std::string_view kNoPlacementText = "布局历史缺少位置";

// On success the object already shows at its target and the replay waits in layout_edit.
std::expected<void, std::string> layout_undo_redo(SceneReplica& replica, Direction direction);

}  // namespace control::scene_replica
