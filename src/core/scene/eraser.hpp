#pragma once
// The eraser: a pass records, per stroke, which parts are kept; the commit cuts the strokes
// into pieces. Positions along a stroke are point indices: i + t is the point at fraction t of
// the segment from point i to point i + 1.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/scene/object.hpp"
#include "core/scene/types.hpp"

namespace scene {

class SceneDocument;

struct Interval {
  double from = 0;
  double to = 0;
  friend bool operator==(const Interval&, const Interval&) = default;
};

struct ErasedPiece {
  SceneObject object;
  Id source;
  double from = 0;
  double to = 0;
  Vec2 offset;  // where the piece's box starts inside the source's box, in its point units
};

using Erasable = std::function<bool(const Id&)>;

class EraserPass {
 public:
  // width: the eraser's reach beyond a stroke's line, in board units.
  explicit EraserPass(float width);

  // One pointer position of the pass; true when the kept parts of some stroke changed.
  bool add_point(const SceneDocument& doc, Vec2 point, const Erasable& erasable);
  // None when the pass has not touched the stroke (drawn whole); else one polyline per kept
  // interval, in the stroke's own point units.
  std::optional<std::vector<std::vector<Vec2>>> visible_pieces(const Id& stroke,
                                                               std::span<const Vec2> points) const;

  std::vector<Vec2> points;
  std::unordered_map<Id, std::vector<Interval>, IdHash> hits;
  Id id;
  float width = 0;
};

namespace eraser {

// A stroke's points placed on the board.
struct StrokeOnBoard {
  std::span<const Vec2> points;
  Vec2 origin;
  Vec2 scale;
  Vec2 at(std::size_t i) const {
    return {origin.x + points[i].x * scale.x, origin.y + points[i].y * scale.y};
  }
};

// The covered part [t0, t1] of segment i (from point i to point min(i + 1, n - 1)) by a sweep
// from p0 to p1 with the given reach, within the clip when there is one.
std::optional<std::pair<float, float>> segment_hit(const StrokeOnBoard& stroke, std::size_t i,
                                                   Vec2 p0, Vec2 p1, float reach,
                                                   const std::optional<Rect>& clip);

// The parts of [a, b] that no segment covers; none when nothing changed. `hit` answers
// segment_hit for a segment index.
template <class SegmentTest>
std::optional<std::vector<Interval>> subtract_hits(Interval interval, std::size_t segments,
                                                   const SegmentTest& hit) {
  auto index = [](double v) -> std::size_t { return v > 0 ? static_cast<std::size_t>(v) : 0; };
  double a = interval.from;
  const double b = interval.to;
  const std::size_t first = index(std::floor(a));
  const std::size_t end = std::min(std::max(index(std::ceil(b)), first + 1), segments);
  std::vector<Interval> out;
  bool changed = false;
  for (std::size_t i = first; i < end; ++i) {
    const std::optional<std::pair<float, float>> covered = hit(i);
    if (!covered) continue;
    const double lo = static_cast<double>(i) + covered->first;
    const double hi = static_cast<double>(i) + covered->second;
    if (a < hi && lo < b && lo < hi) {
      if (a < lo) out.push_back({a, lo});
      changed = true;
      a = hi;
    }
  }
  if (!changed) return std::nullopt;
  if (b > a) out.push_back({a, b});
  return out;
}

struct Point64 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point64&, const Point64&) = default;
};
std::vector<Point64> sub_polyline(std::span<const Point64> points, double from, double to);
std::vector<Vec2> rebase_points(std::span<const Point64> points, Vec2 offset);
std::vector<Point64> widen(std::span<const Vec2> points);
// None when the object is not ink.
std::optional<ErasedPiece> make_piece(const SceneObject& stroke, double from, double to);

}  // namespace eraser
}  // namespace scene
