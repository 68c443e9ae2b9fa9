#pragma once
// Segment clipping shared by box selection and the eraser.
#include <optional>
#include <utility>

#include "core/scene/types.hpp"

namespace scene {

// The parameter range [t0, t1] within [0, 1] of the segment a + t (b - a) that lies inside
// `rect` (edges included), narrowed from [lo, hi]. On an axis where the segment's extent is
// below the degenerate threshold it is inside only when its coordinate lies within the range.
std::optional<std::pair<float, float>> clip_segment(Vec2 a, Vec2 b, const Rect& rect,
                                                    float lo = 0.0f, float hi = 1.0f);

}  // namespace scene
