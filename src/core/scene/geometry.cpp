/*
 * Clips a segment to a rectangle by narrowing one parameter range, first on x and then on y; the
 * segment meets the rectangle when the range is not empty after both.
 */
#include "core/scene/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace scene {

namespace {

bool clip_axis(float start, float delta, float min, float max, float& t0, float& t1) {
  if (std::fabs(delta) < board::kDegenerate) return start >= min && start <= max;
  float ta = (min - start) / delta;
  float tb = (max - start) / delta;
  // A negative delta reaches max first, so the pair is swapped into entry and exit order.
  if (ta > tb) std::swap(ta, tb);
  t0 = std::max(t0, ta);
  t1 = std::min(t1, tb);
  return true;
}

}  // namespace

std::optional<std::pair<float, float>> clip_segment(Vec2 a, Vec2 b, const Rect& rect, float lo,
                                                    float hi) {
  float t0 = lo;
  float t1 = hi;
  if (!clip_axis(a.x, b.x - a.x, rect.position.x, rect.right(), t0, t1)) return std::nullopt;
  if (!clip_axis(a.y, b.y - a.y, rect.position.y, rect.bottom(), t0, t1)) return std::nullopt;
  if (!(t0 <= t1)) return std::nullopt;
  return std::pair{t0, t1};
}

}  // namespace scene
