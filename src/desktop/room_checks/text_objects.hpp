#pragma once
// The texts on the board as the room's self-checks compare them between participants.
#include <span>
#include <string>
#include <vector>

#include "core/scene/object.hpp"

namespace room_checks {

struct TextObject {
  std::string text;
  scene::Id id;
  float x = 0;  // the frame's position
  float y = 0;
  friend bool operator==(const TextObject&, const TextObject&) = default;
};

// Every text object, in order, with a copy of its text.
std::vector<TextObject> text_objects(std::span<const scene::SceneObject> objects);

}  // namespace room_checks
