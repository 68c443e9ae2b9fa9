#pragma once
// The board's tool state beside the model's own: whether the drawing tools are shown and the
// pointer the canvas last saw.
#include <optional>

#include "core/scene/text_font.hpp"
#include "core/scene/types.hpp"

namespace scene::input {

struct ToolState {
  bool tools = true;  // false: the drawing tools are hidden, only paging and Escape reach the board
  std::optional<Vec2> pointer;  // board units, refreshed by the canvas each frame
  // Only the live pen self-check sets it: the pointer the board reports instead of the mouse.
  std::optional<std::optional<Vec2>> pointer_override;
};

}  // namespace scene::input
