#include "desktop/room_checks/text_check.hpp"

#include <algorithm>

namespace room_checks {

std::vector<BoardTextItem> board_text_items(std::span<const scene::SceneObject> objects) {
  std::vector<BoardTextItem> out;
  for (const auto& object : objects)
    if (const auto* text = object.as<scene::TextContent>())
      out.push_back({text->text, object.id, object.frame.position.x, object.frame.position.y,
                     object.frame.size.x, text->size, text->color, text->bold, text->font});
  // The bytes are unsigned, so the array's order is the unsigned byte-string order.
  std::ranges::sort(out, {}, [](const BoardTextItem& item) { return item.id.bytes; });
  return out;
}

}  // namespace room_checks
