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
struct Remove {
  std::vector<IndexedObject> objects;  // in list order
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
