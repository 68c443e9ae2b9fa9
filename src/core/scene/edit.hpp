#pragma once
// One entry of a board's local undo or redo history.
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "core/scene/object.hpp"
#include "core/scene/object_list.hpp"

namespace scene {

struct FrameChange {
  Id id;
  Rect before;
  Rect after;
};

namespace edit {
struct Add {
  SceneObject object;
};
// A removal keeps, for each object, the one it followed in the list (none at the front): undo
// puts it back there. Only a removal that may change the drawing layers (it takes a base object,
// or the list was not laid out before it) also keeps the ids in list order before the step:
// putting objects back beside others is not exact once a later step has re-laid the list. So a
// lesson of stroke removals does not keep the whole list once for each.
struct Remove {
  std::vector<IndexedObject> objects;  // in list order
  std::vector<std::optional<Id>> after;
  std::vector<Id> order;  // empty when the removal cannot change the layers
};
// Erase passes keep the ids in list order before the step.
struct SetFrame {
  Id id;
  Rect before;
  Rect after;
};
struct Move {
  std::vector<FrameChange> changes;
};
struct Erase {
  std::vector<IndexedObject> removed;
  std::vector<IndexedObject> added;
  std::vector<Id> order;
};
struct Change {
  SceneObject before;
  SceneObject after;
};
struct Reorder {
  std::vector<Id> before;
  std::vector<Id> after;
};
}  // namespace edit

using SceneEdit = std::variant<edit::Add, edit::Remove, edit::SetFrame, edit::Move, edit::Erase,
                               edit::Change, edit::Reorder>;

}  // namespace scene
