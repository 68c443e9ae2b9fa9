#pragma once
// The pointer gesture a board model holds between a press and its release.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/scene/eraser.hpp"
#include "core/scene/object.hpp"
#include "core/scene/types.hpp"

namespace scene {

// Which edges a resize drags: -1 the left (top) edge, +1 the right (bottom) edge, 0 neither.
struct Grip {
  bool active = false;
  std::int8_t horizontal = 0;
  std::int8_t vertical = 0;
};

namespace gesture {
struct Idle {};

struct Erase {
  EraserPass pass;
};

// Maps board points into an attached stroke's parent space.
struct InkMapping {
  Rect area;       // the parent area on the board
  Vec2 base_size;  // what that area spans in the parent's local units
};

struct Ink {
  std::optional<Attachment> attachment;
  std::vector<Vec2> points;  // board units, or the parent's local units when attached
  Id id;
  std::optional<InkMapping> mapping;
  std::optional<Vec2> rectangle_start;
  std::uint32_t color = 0;
  float width = 0;
};

struct SelectBox {
  Vec2 start;
  Vec2 current;
};

struct MoveSet {
  struct Entry {
    Id id;
    Rect start_frame;
    Vec2 factor;  // stored frame units per board unit
  };
  std::vector<Entry> entries;
  Vec2 start;
};

struct MoveOne {
  bool keep_aspect = false;
  float aspect = 1;
  Id id;
  Rect start_frame;
  Vec2 start;
  Vec2 scale;
  Grip grip;
};

struct Pan {
  Vec2 start;  // screen point
  Vec2 start_pan;
};

// A move or resize of a floating window; positions in screen pixels.
struct WindowDrag {
  struct Grip {
    bool resize = false;
    std::int8_t horizontal = 0;
    std::int8_t vertical = 0;
  };
  Id window;
  Rect start_frame;  // window frame units
  Vec2 start;
  Grip grip;
};
}  // namespace gesture

struct Gesture
    : std::variant<gesture::Idle, gesture::Erase, gesture::Ink, gesture::SelectBox,
                   gesture::MoveSet, gesture::MoveOne, gesture::Pan, gesture::WindowDrag> {
  using variant::variant;
  // True while an eraser pass has touched the object (the board draws its kept parts).
  bool erases_object(const Id& id) const;
};

}  // namespace scene
