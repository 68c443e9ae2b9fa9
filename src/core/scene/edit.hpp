#pragma once
// One entry of a board's local undo or redo history.
#include <cstddef>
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
// Removals and erase passes also keep the ids in list order before the step: putting objects
// back by index alone is not exact once a later step has re-laid the list.
struct Remove {
  std::vector<IndexedObject> objects;  // in list order
  std::vector<Id> order;
};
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
