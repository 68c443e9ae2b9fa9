#pragma once
// The live-ink preview of a stroke in progress: at most 100 points, spread evenly by index.
#include <cstddef>
#include <span>
#include <vector>

#include "core/scene/types.hpp"

namespace scene::ink_preview {

inline constexpr std::size_t kMaxPoints = 100;

// The first `count` points of `points` (fewer when the span is shorter), sampled and shifted.
std::vector<Vec2> sample(std::span<const Vec2> points, std::size_t count, float offset_x,
                         float offset_y);

}  // namespace scene::ink_preview
