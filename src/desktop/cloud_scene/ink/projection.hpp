#pragma once
// The class's ink as board objects: which strokes show, where and in which order, and which ids
// the board hands over to the shared ink.
#include <functional>
#include <optional>
#include <vector>

#include "core/scene/document.hpp"
#include "desktop/cloud_scene/ink/sync.hpp"

namespace cloud_scene::ink {

inline constexpr const char* kSharedInkLabel = "共享笔迹";

struct ProjectionInput {
  const scene::ObjectList& board_objects;
  // The page ids of a parent's page list, when it has one.
  std::function<std::optional<std::vector<Uuid>>(const Uuid& parent)> page_ids;
  bool restored_shown = true;  // add the heads an undo or redo is restoring
};

struct Projection {
  std::vector<scene::SceneObject> objects;  // in drawing order
  scene::IdSet owned;                       // ids the shared ink answers for
};

// The ids the participant may change: none without writing, all for the teacher, else the own.
scene::IdSet editable_ink_ids(const InkSync& ink, bool teacher);
// The stacking value of an ink object.
std::int64_t ink_order_key(const InkSync& ink, const Uuid& id);
// The index of a stroke's page: its place in the parent's list, or a derived id's number.
std::optional<std::uint64_t> page_index(const Uuid& page,
                                        const std::optional<std::vector<Uuid>>& page_ids);
// Builds the projection and records it as `projected`.
Projection project(InkSync& ink, const ProjectionInput& input);

}  // namespace cloud_scene::ink
