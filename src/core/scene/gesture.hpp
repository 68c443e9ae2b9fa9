#pragma once
// The pointer gesture a board model holds between a press and its release.
#include <cstdint>
#include <variant>

#include "core/scene/types.hpp"

namespace scene {

namespace gesture {
struct Idle {};

// A move or resize of a floating window; positions in screen pixels.
struct WindowDrag {
  struct Grip {
    bool resize = false;
    std::int8_t horizontal = 0;  // -1 left edge, +1 right edge, 0 neither
    std::int8_t vertical = 0;    // -1 top edge, +1 bottom edge, 0 neither
  };
  Id window;
  Rect start_frame;  // window frame units
  Vec2 start;
  Grip grip;
};
}  // namespace gesture

using Gesture = std::variant<gesture::Idle, gesture::WindowDrag>;

}  // namespace scene
