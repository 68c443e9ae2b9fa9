// Pointer gestures: what a press starts, what moves do and what the release records.
#include "core/scene/model.hpp"

namespace scene {

void SceneModel::finish_gesture() {
  Gesture done = std::exchange(gesture, gesture::Idle{});
  // A window drag applied its changes while moving; it records nothing.
  (void)done;
}

}  // namespace scene
