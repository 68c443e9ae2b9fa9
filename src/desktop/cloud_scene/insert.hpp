#pragma once
// Putting a material on the shared board: who may, where it goes and what the two material jobs
// (a web page, a local file) hand back when they end.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/scene_replica/replica.hpp"
#include "core/model/board.hpp"
#include "core/model/preparation.hpp"
#include "core/scene/types.hpp"

namespace cloud_scene {

// The content an insert puts on the board: a pinned preparation's item, a shared file's
// material or a live video.
struct ClassMaterial {
  std::string label;
  model::board::Source source;
  model::preparation::LessonStage stage = model::preparation::LessonStage::teach;
  bool operator==(const ClassMaterial&) const = default;
};

// What sharing a local file gives: the material, the file it came from and whether the board
// may show the uploaded asset from that file (not for a presentation, which the service
// converts).
struct SharedLocalFile {
  ClassMaterial material;
  std::string path;
  bool readable_locally = false;
};

inline constexpr float kDropWidth = 420;
inline constexpr float kDropHeight = 315;
inline constexpr float kInsertAspect = 1.3333334f;
inline constexpr float kContentTopInset = 28;
inline constexpr float kContentBottomInset = 32;

inline constexpr std::string_view kInsertNotTeacher = "仅老师可以插入课堂对象";
inline constexpr std::string_view kInsertOffline = "请等待课堂连接恢复后插入";

// The drop box at the point (its top-left corner), else the largest 4:3 box centred in the
// content rectangle.
scene::Rect insert_box(std::optional<scene::Vec2> point, const scene::Rect& content);
// One above the highest listed object, 0 on an empty board, never past the largest zIndex.
std::int32_t next_z_index(const std::vector<control::scene_replica::ListedObject>& listed);

}  // namespace cloud_scene
