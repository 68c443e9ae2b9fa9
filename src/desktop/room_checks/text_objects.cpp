/*
 * Walks the objects in their given order and copies text, id and frame position out of those with
 * text content, skipping the rest.
 */
#include "desktop/room_checks/text_objects.hpp"

namespace room_checks {

std::vector<TextObject> text_objects(std::span<const scene::SceneObject> objects) {
  std::vector<TextObject> out;
  for (const auto& object : objects)
    if (const auto* text = object.as<scene::TextContent>())
      out.push_back({text->text, object.id, object.frame.position.x, object.frame.position.y});
  return out;
}

}  // namespace room_checks
