#pragma once
// The text objects of a board as the text checks compare them between participants: everything
// a text shows, in id order, so that two boards agree whatever order they drew them in.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/scene/object.hpp"

namespace room_checks {

struct BoardTextItem {
  std::string text;
  scene::Id id;
  float x = 0;  // the frame's position
  float y = 0;
  float width = 0;
  float font_size = 0;
  std::uint32_t color = 0;
  bool bold = false;
  scene::TextFont font = scene::TextFont::Sans;
  friend bool operator==(const BoardTextItem&, const BoardTextItem&) = default;
};

// The text objects, sorted by their 16 id bytes as unsigned bytes from the first.
std::vector<BoardTextItem> board_text_items(std::span<const scene::SceneObject> objects);

}  // namespace room_checks
