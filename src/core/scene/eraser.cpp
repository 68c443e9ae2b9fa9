/*
 * Turns the path of an eraser into cuts along ink strokes, without changing the document.
 * EraserPass::add_point treats each two successive pointer positions as a sweep, drops strokes by
 * cheap tests first, then asks segment_hit which part of each remaining segment is covered. Those
 * parts are taken out of the intervals in hits, where a missing key means an untouched stroke and
 * an empty list a wholly erased one. visible_pieces and make_piece both cut by such intervals
 * through sub_polyline, the first giving plain polylines, the second a new object.
 */
#include "core/scene/eraser.hpp"

#include <algorithm>
#include <cmath>

#include "core/scene/document.hpp"
#include "core/scene/geometry.hpp"

namespace scene {

namespace {

constexpr double kEps = board::kDegenerate;
// In board units. segment_hit drops a covered stretch shorter than this, so a grazing touch does
// not split a stroke.
constexpr double kShortestTouch = 0.01;

struct Range {
  double t0 = 0;
  double t1 = 1;
};

// The t in [lo, hi] with min <= start + t * delta <= max, for a non-degenerate delta.
std::optional<Range> solve(double start, double delta, double min, double max, Range within) {
  // A negative delta reverses the two ends, hence the swap. With start 5, delta -10, min 0 and max
  // 3 they come out as 0.5 and 0.2, so the range is [0.2, 0.5].
  double ta = (min - start) / delta;
  double tb = (max - start) / delta;
  if (ta > tb) std::swap(ta, tb);
  within.t0 = std::max(within.t0, ta);
  within.t1 = std::min(within.t1, tb);
  if (!(within.t0 <= within.t1)) return std::nullopt;
  return within;
}

// Where the segment a -> b lies within `reach` of centre c.
std::optional<Range> cap(eraser::Point64 a, eraser::Point64 b, eraser::Point64 c, double reach) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double fx = a.x - c.x;
  const double fy = a.y - c.y;
  const double qa = dx * dx + dy * dy;
  const double qc = fx * fx + fy * fy - reach * reach;
  // qa is a divisor below, so a segment of almost no length is decided by its start alone: covered
  // whole or not at all. A one-point stroke is tested this way.
  if (qa <= kEps) {
    if (qc <= 0) return Range{0, 1};
    return std::nullopt;
  }
  // Solves for the t at distance reach from c. With a (0, 0), b (10, 0), c (5, 0) and reach 2, qa
  // is 100, qb -100, qc 21 and disc 1600, so t runs from 0.3 to 0.7.
  const double qb = 2 * (fx * dx + fy * dy);
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return std::nullopt;
  const double root = std::sqrt(disc);
  const Range r{std::max((-qb - root) / (2 * qa), 0.0), std::min((root - qb) / (2 * qa), 1.0)};
  // Clamping crosses the ends when the line meets the circle only before a or after b: roots 1.2
  // and 1.5 become 1.2 and 1.
  if (!(r.t0 <= r.t1)) return std::nullopt;
  return r;
}

// Where the segment lies in the band swept by the eraser's line from p0 to p1.
std::optional<Range> band(eraser::Point64 a, eraser::Point64 b, eraser::Point64 p0,
                          eraser::Point64 p1, double reach) {
  const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
  // A pointer that stays in place sweeps no band; the caps alone cover it.
  if (!(length > kEps)) return std::nullopt;
  const double ux = (p1.x - p0.x) / length;
  const double uy = (p1.y - p0.y) / length;
  const double nx = -uy;
  const double ny = ux;
  // pa and qa place a along and across the sweep, dp and dq are the change on the way to b. The
  // band is the rectangle 0 to length by -reach to reach, and each axis narrows the range in turn.
  const double pa = (a.x - p0.x) * ux + (a.y - p0.y) * uy;
  const double dp = (b.x - p0.x) * ux + (b.y - p0.y) * uy - pa;
  const double qa = (a.x - p0.x) * nx + (a.y - p0.y) * ny;
  const double dq = (b.x - p0.x) * nx + (b.y - p0.y) * ny - qa;
  std::optional<Range> r = Range{0, 1};
  // solve divides by the change, so a segment square to the sweep is accepted or rejected on this
  // axis by pa alone. The same goes for dq and a parallel segment below.
  if (std::fabs(dp) < kEps) {
    if (pa < 0 || pa > length) return std::nullopt;
  } else {
    r = solve(pa, dp, 0, length, *r);
    if (!r) return std::nullopt;
  }
  if (std::fabs(dq) < kEps) {
    if (std::fabs(qa) > reach) return std::nullopt;
  } else {
    r = solve(qa, dq, -reach, reach, *r);
  }
  return r;
}

eraser::Point64 wide(Vec2 p) {
  return {p.x, p.y};
}

// True when both points lie on one side of the sweep's line and farther than the reach from
// it: then neither the band nor the caps (centred on the line) can touch them. Cheap, and it
// keeps a long diagonal sweep from testing every segment inside its bounding box.
bool beyond_reach_of_line(eraser::Point64 a, eraser::Point64 b, eraser::Point64 p0,
                          eraser::Point64 p1, double reach) {
  const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
  if (!(length > kEps)) return false;
  const double nx = -(p1.y - p0.y) / length;
  const double ny = (p1.x - p0.x) / length;
  const double da = (a.x - p0.x) * nx + (a.y - p0.y) * ny;
  const double db = (b.x - p0.x) * nx + (b.y - p0.y) * ny;
  return (da > reach && db > reach) || (da < -reach && db < -reach);
}

}  // namespace

namespace eraser {

std::optional<std::pair<float, float>> segment_hit(const StrokeOnBoard& stroke, std::size_t i,
                                                   Vec2 p0, Vec2 p1, float reach,
                                                   const std::optional<Rect>& clip) {
  const std::size_t n = stroke.points.size();
  if (n == 0) return std::nullopt;
  // Clamping both indices turns a one-point stroke into a segment of zero length.
  const Vec2 a32 = stroke.at(std::min(i, n - 1));
  const Vec2 b32 = stroke.at(std::min(i + 1, n - 1));
  if (std::min(p0.x, p1.x) - reach > std::max(a32.x, b32.x) ||
      std::max(p0.x, p1.x) + reach < std::min(a32.x, b32.x) ||
      std::min(p0.y, p1.y) - reach > std::max(a32.y, b32.y) ||
      std::max(p0.y, p1.y) + reach < std::min(a32.y, b32.y)) {
    return std::nullopt;
  }
  const Point64 a = wide(a32);
  const Point64 b = wide(b32);
  if (beyond_reach_of_line(a, b, wide(p0), wide(p1), reach)) return std::nullopt;
  std::optional<Range> covered;
  // The two caps and the band form one convex shape, so a segment crosses it in a single stretch.
  // The smallest t0 and largest t1 therefore enclose no uncovered gap.
  for (const std::optional<Range>& part : {cap(a, b, wide(p0), reach), cap(a, b, wide(p1), reach),
                                           band(a, b, wide(p0), wide(p1), reach)}) {
    if (!part) continue;
    if (!covered) {
      covered = part;
    } else {
      covered->t0 = std::min(covered->t0, part->t0);
      covered->t1 = std::max(covered->t1, part->t1);
    }
  }
  if (!covered) return std::nullopt;
  auto t0 = static_cast<float>(covered->t0);
  auto t1 = static_cast<float>(covered->t1);
  // The clip comes before the length test, so a stretch is judged by what is left inside the clip.
  if (clip) {
    auto inside = clip_segment(a32, b32, *clip, t0, t1);
    if (!inside) return std::nullopt;
    std::tie(t0, t1) = *inside;
  }
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  // On a segment of length 10, a stretch from 0.3 to 0.3005 is 0.005 long and counts as no touch.
  // Zero-length segments skip the test, otherwise a one-point stroke could not be hit.
  if (length > kEps && (double{t1} - t0) * length < kShortestTouch) return std::nullopt;
  return std::pair{t0, t1};
}

std::vector<Point64> widen(std::span<const Vec2> points) {
  std::vector<Point64> out;
  out.reserve(points.size());
  for (Vec2 p : points) out.push_back(wide(p));
  return out;
}

std::vector<Point64> sub_polyline(std::span<const Point64> p, double from, double to) {
  const std::size_t n = p.size();
  if (n == 0) return {};
  if (n == 1) return {p[0]};
  auto index = [](double v) -> std::size_t {
    const double f = std::floor(v);
    // Negative and NaN positions become 0 and huge ones stop at 1e18, because casting a double
    // that the integer type cannot hold is undefined.
    if (!(f > 0)) return 0;
    if (f >= 1e18) return static_cast<std::size_t>(1e18);
    return static_cast<std::size_t>(f);
  };
  auto along = [&](std::size_t j, double t) {
    return Point64{p[j].x + t * (p[j + 1].x - p[j].x), p[j].y + t * (p[j + 1].y - p[j].y)};
  };
  std::vector<Point64> out;
  // With five points, from 1.25 and to 3.5 give the point a quarter into segment 1, points 2 and
  // 3, then the point halfway along segment 3.
  const std::size_t s = index(from);
  // along() reads p[j + 1], so n - 2 is the last usable segment; a position on the last point
  // becomes fraction 1 of it.
  const std::size_t j = std::min(s, n - 2);
  out.push_back(along(j, std::clamp(from - static_cast<double>(j), 0.0, 1.0)));
  // The strict comparison leaves out point k when to equals k, since the closing push adds that
  // point.
  for (std::size_t k = s + 1; k < n && to > static_cast<double>(k); ++k) out.push_back(p[k]);
  const std::size_t j2 = std::min(index(to), n - 2);
  out.push_back(along(j2, std::clamp(to - static_cast<double>(j2), 0.0, 1.0)));
  return out;
}

std::vector<Vec2> rebase_points(std::span<const Point64> points, Vec2 offset) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Point64& p : points) {
    out.push_back({static_cast<float>(p.x - offset.x), static_cast<float>(p.y - offset.y)});
  }
  return out;
}

std::optional<ErasedPiece> make_piece(const SceneObject& stroke, double from, double to) {
  const auto* ink = stroke.as<InkContent>();
  // A stroke without points has nothing left to show.
  if (!ink || !ink->points || ink->points->empty()) return std::nullopt;
  const std::vector<Point64> q = sub_polyline(widen(*ink->points), from, to);
  Point64 lo = q.front();
  Point64 hi = q.front();
  for (const Point64& p : q) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Half the line width plus 2 units on each side, so the ink around the outermost points fits in
  // the box and a one-point piece still has a width and height.
  const double pad = 0.5f * ink->width + 2.0f;
  const Vec2 offset{static_cast<float>(lo.x - pad), static_cast<float>(lo.y - pad)};
  const Vec2 extent{static_cast<float>(2 * pad + (hi.x - lo.x)),
                    static_cast<float>(2 * pad + (hi.y - lo.y))};
  const Vec2 scale{stroke.frame.size.x / ink->extent.x, stroke.frame.size.y / ink->extent.y};

  // Starts as a copy of the stroke, so whatever is not overwritten below, such as the attachment,
  // carries over.
  ErasedPiece piece{stroke, stroke.id, from, to, offset};
  SceneObject& object = piece.object;
  object.id = base::Uuid::new_v4();
  auto* piece_ink = object.as<InkContent>();
  piece_ink->points = make_points(rebase_points(q, offset));
  piece_ink->extent = extent;
  // Using the source's scale keeps the ink in place on the board: with a frame at (100, 50), scale
  // 2 and offset (10, 5), the piece's frame starts at (120, 60).
  object.frame = Rect{
      {stroke.frame.position.x + scale.x * offset.x, stroke.frame.position.y + scale.y * offset.y},
      {scale.x * extent.x, scale.y * extent.y}};
  return piece;
}

}  // namespace eraser

namespace {

// The stroke's box (which holds all its points) lies wholly beyond the sweep line's reach.
bool box_beyond_reach(const Rect& r, Vec2 p0, Vec2 p1, float reach) {
  const eraser::Point64 a = wide(p0);
  const eraser::Point64 b = wide(p1);
  const eraser::Point64 tl{r.position.x, r.position.y};
  const eraser::Point64 tr{r.right(), r.position.y};
  const eraser::Point64 bl{r.position.x, r.bottom()};
  const eraser::Point64 br{r.right(), r.bottom()};
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (!(length > kEps)) return false;
  const double nx = -(b.y - a.y) / length;
  const double ny = (b.x - a.x) / length;
  auto side = [&](eraser::Point64 c) { return (c.x - a.x) * nx + (c.y - a.y) * ny; };
  // A box is convex, so four corners beyond reach on one side put all of it there. Corners on
  // different sides prove nothing and leave the stroke to the segment tests.
  const double d[] = {side(tl), side(tr), side(bl), side(br)};
  return std::all_of(std::begin(d), std::end(d), [&](double v) { return v > reach; }) ||
         std::all_of(std::begin(d), std::end(d), [&](double v) { return v < -reach; });
}

}  // namespace

EraserPass::EraserPass(float reach) : id(base::Uuid::new_v4()), width(reach) {}

bool EraserPass::add_point(const SceneDocument& doc, Vec2 p, const Erasable& erasable) {
  // The first point of a pass sweeps from p to itself. Each point is stored even when it hits
  // nothing, because the next sweep starts there.
  const Vec2 p0 = points.empty() ? p : points.back();
  points.push_back(p);

  // A stroke is safe where an occluder above it covers the pointer: find the topmost such.
  std::optional<std::size_t> top_cover;
  for (const Occluder& o : doc.occluders()) {
    // The last match wins, so it is the topmost only while occluders() lists them by rising index.
    // Cover is tested at p, not along the way from p0.
    if (contains_point(o.rect, p)) top_cover = o.index;
  }

  bool changed = false;
  for (std::size_t k = 0; k < doc.objects.size(); ++k) {
    const SceneObject& object = doc.objects[k];
    const auto* ink = object.as<InkContent>();
    if (!ink || !ink->points || ink->points->empty()) continue;
    if (top_cover && *top_cover > k) continue;
    if (erasable && !erasable(object.id)) continue;
    const std::optional<Rect> r = doc.frame(object);
    if (!r) continue;
    const Vec2 scale{r->size.x / ink->extent.x, r->size.y / ink->extent.y};
    // Half the line's thickness on the board, by the larger scale, plus the eraser's own reach.
    // Scale 2 by 1, ink width 4 and eraser width 10 give 14.
    const float reach = 0.5f * std::max(scale.x, scale.y) * ink->width + width;
    const Rect sweep =
        make_rect(std::min(p0.x, p.x) - reach, std::min(p0.y, p.y) - reach,
                  std::fabs(p.x - p0.x) + 2 * reach, std::fabs(p.y - p0.y) + 2 * reach);
    if (!overlaps_strictly(sweep, *r)) continue;
    if (box_beyond_reach(*r, p0, p, reach)) continue;
    const std::optional<Rect> clip =
        object.attachment ? doc.attachment_clip(object.attachment) : std::nullopt;
    const eraser::StrokeOnBoard stroke{*ink->points, r->position, scale};
    const std::size_t n = ink->points->size();
    auto hit = [&](std::size_t i) { return eraser::segment_hit(stroke, i, p0, p, reach, clip); };

    auto entry = hits.find(object.id);
    // A lone point has no segments for subtract_hits to walk, so a hit erases it whole by leaving
    // an empty list. A list already empty is no change.
    if (n == 1) {
      if (!hit(0)) continue;
      if (entry != hits.end() && entry->second.empty()) continue;
      hits[object.id].clear();
      changed = true;
      continue;
    }
    // An untouched stroke starts as one interval. With five points, a hit on 0.25 to 0.5 of
    // segment 1 turns [0, 4] into [0, 1.25] and [1.5, 4]. A wholly erased stroke has no intervals
    // left to cut.
    const std::vector<Interval> current =
        entry != hits.end() ? entry->second : std::vector<Interval>{{0, double(n - 1)}};
    std::vector<Interval> next;
    bool stroke_changed = false;
    for (const Interval& interval : current) {
      if (auto cut = eraser::subtract_hits(interval, n - 1, hit)) {
        next.insert(next.end(), cut->begin(), cut->end());
        stroke_changed = true;
      } else {
        next.push_back(interval);
      }
    }
    // Storing only real changes keeps untouched strokes out of hits, which visible_pieces relies
    // on.
    if (!stroke_changed) continue;
    hits[object.id] = std::move(next);
    changed = true;
  }
  return changed;
}

std::optional<std::vector<std::vector<Vec2>>> EraserPass::visible_pieces(
    const Id& stroke, std::span<const Vec2> stroke_points) const {
  auto entry = hits.find(stroke);
  if (entry == hits.end()) return std::nullopt;
  // The intervals are point indices, so stroke_points must be the same list the pass cut.
  const std::vector<eraser::Point64> wide_points = eraser::widen(stroke_points);
  std::vector<std::vector<Vec2>> out;
  out.reserve(entry->second.size());
  for (const Interval& interval : entry->second) {
    out.push_back(eraser::rebase_points(
        eraser::sub_polyline(wide_points, interval.from, interval.to), Vec2{0, 0}));
  }
  return out;
}

}  // namespace scene
