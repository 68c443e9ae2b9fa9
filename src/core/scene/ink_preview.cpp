/*
 * Thins a stroke to a bounded number of shifted points, keeping its first and last.
 */
#include "core/scene/ink_preview.hpp"

#include <algorithm>

namespace scene::ink_preview {

std::vector<Vec2> sample(std::span<const Vec2> points, std::size_t count, float offset_x,
                         float offset_y) {
  count = std::min(count, points.size());  // never read past the points given
  const std::size_t m = std::min(count, kMaxPoints);
  std::vector<Vec2> out;
  out.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    // With 250 points, i = 1 gives 249 / 99 = 2 and i = 99 gives 249.
    const std::size_t j = m < 2 ? 0 : (i * (count - 1)) / (m - 1);
    out.push_back({points[j].x + offset_x, points[j].y + offset_y});
  }
  return out;
}

}  // namespace scene::ink_preview
