#pragma once
#include <optional>

#include "core/base/json.hpp"

namespace model {

// The board viewport: the rectangle of the shared board the teacher shows, in board units.
struct Viewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  // Object form {"x", "y", "width", "height"} (other keys skipped) or the array form of the four
  // numbers; every field any JSON number, taken to the nearest float.
  static std::optional<Viewport> from_value(const base::json::Json& value);
  // {"x", "y", "width", "height"}, each the float widened exactly; not finite as null.
  base::json::Json serialize() const;
};

}  // namespace model
