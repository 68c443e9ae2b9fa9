/*
 * Filters a span by content type without copying objects, so the result is usable only while the
 * caller's storage stays in place.
 */
#include "desktop/scene_ink/ink_objects.hpp"

namespace scene_ink {

std::vector<const scene::SceneObject*> ink_objects(std::span<const scene::SceneObject> objects) {
  std::vector<const scene::SceneObject*> out;
  for (const auto& object : objects)
    if (object.as<scene::InkContent>()) out.push_back(&object);
  return out;
}

}  // namespace scene_ink
