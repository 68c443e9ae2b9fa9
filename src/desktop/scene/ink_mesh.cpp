/*
 * Turns a stroke's polyline into triangles in the stroke's own units, then places them in the
 * window. `tessellate` checks its input, drops repeated points and drives `Mesh`, which appends
 * quads, caps and joins to one tessellation. The level of detail sets only how finely round parts
 * are cut, so position, pan and zoom stay out of the mesh. They enter later, either multiplied
 * into each point by `build` or handed to the window as a transform by `paint`.
 */
#include "desktop/scene/ink_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/gui/window/window.hpp"

namespace scene::ink_mesh {

namespace {

// A disk of a stroke wider than this many units would need more triangles than any screen
// shows; the count is capped instead.
constexpr int kMaxCircleSegments = 256;
constexpr int kMinCircleSegments = 8;
// Keeps huge but finite coordinates from overflowing to infinity in the vertex arithmetic.
constexpr float kMaxCoordinate = 1e15f;

int circle_segments(float radius, float tolerance) {
  if (!(radius > tolerance)) return kMinCircleSegments;
  const double step = 2.0 * std::acos(1.0 - double(tolerance) / radius);
  // For a huge radius the quotient vanishes beside 1 and acos returns 0; the division below would
  // then have no finite result.
  if (!(step > 0)) return kMaxCircleSegments;
  const double n = std::ceil(2.0 * std::numbers::pi / step);
  return int(std::clamp(n, double(kMinCircleSegments), double(kMaxCircleSegments)));
}

// Appends shapes to a tessellation it only refers to, which must outlive it. Shapes share no
// vertices with each other; they simply overlap.
class Mesh {
 public:
  explicit Mesh(StrokeTessellation& out) : out_(out) {}

  std::uint32_t vertex(Vec2 p) {
    out_.vertices.push_back(p);
    return std::uint32_t(out_.vertices.size() - 1);
  }
  // Every triangle counter-clockwise: the painter fills with the non-zero rule, and an opposite
  // winding would cancel where triangles overlap.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec2 pa = out_.vertices[a], pb = out_.vertices[b], pc = out_.vertices[c];
    const double cross = (double(pb.x) - pa.x) * (double(pc.y) - pa.y) -
                         (double(pb.y) - pa.y) * (double(pc.x) - pa.x);
    if (cross == 0) return;  // degenerate: covers nothing
    if (cross < 0) std::swap(b, c);
    out_.indices.insert(out_.indices.end(), {a, b, c});
  }
  void disk(Vec2 centre, float radius, int segments) {
    const std::uint32_t mid = vertex(centre);
    const std::uint32_t first = std::uint32_t(out_.vertices.size());
    for (int i = 0; i < segments; ++i) {
      const double a = 2.0 * std::numbers::pi * i / segments;
      vertex({float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))});
    }
    // The modulo closes the ring: with 8 segments the last triangle joins rim points 7 and 0.
    for (int i = 0; i < segments; ++i)
      triangle(mid, first + std::uint32_t(i), first + std::uint32_t((i + 1) % segments));
  }
  // An arc of triangles around the centre from the start angle over the sweep (either way).
  void fan(Vec2 centre, float radius, double start, double sweep, double step) {
    // Rounding up keeps each wedge within the step, and a tiny sweep still gets one. A quarter
    // turn at 16 segments makes 4 wedges from 5 rim points.
    const int n = std::max(1, int(std::ceil(std::abs(sweep) / step)));
    const std::uint32_t mid = vertex(centre);
    const std::uint32_t first = std::uint32_t(out_.vertices.size());
    for (int k = 0; k <= n; ++k) {
      const double a = start + sweep * k / n;
      vertex({float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))});
    }
    for (int k = 0; k < n; ++k)
      triangle(mid, first + std::uint32_t(k), first + std::uint32_t(k + 1));
  }
  void segment(Vec2 a, Vec2 b, float radius) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len = std::hypot(dx, dy);
    if (!(len > 0)) return;
    // The left normal, as long as the radius. From (0,0) to (10,0) with radius 2 it is (0,2), so
    // the corners are (0,2), (10,2), (10,-2) and (0,-2); `triangle` then swaps that order to wind
    // it counter-clockwise.
    const float nx = float(-dy / len * radius), ny = float(dx / len * radius);
    const auto i0 = vertex({a.x + nx, a.y + ny});
    const auto i1 = vertex({b.x + nx, b.y + ny});
    const auto i2 = vertex({b.x - nx, b.y - ny});
    const auto i3 = vertex({a.x - nx, a.y - ny});
    triangle(i0, i1, i2);
    triangle(i0, i2, i3);
  }

 private:
  StrokeTessellation& out_;
};

bool usable(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < kMaxCoordinate &&
         std::abs(p.y) < kMaxCoordinate;
}

}  // namespace

// Rounds up to a power of two, so nearby scales share one level: 1.3 gives 2, and 2 stays 2.
float level_of_detail(float t) {
  if (!(t > kMinLevelOfDetail)) return kMinLevelOfDetail;  // NaN too
  // The logarithm would be infinite, and converting that to int is undefined.
  if (std::isinf(t)) return std::ldexp(1.0f, 127);
  const int e = int(std::ceil(std::log2(double(t))));
  // 2^127 is the largest power of two a float holds; an exponent of 128 would give infinity, which
  // `tessellate` refuses.
  return std::ldexp(1.0f, std::min(e, 127));
}

float device_scale(float w, float h, float w0, float h0, float zoom, float window_scale) {
  const float sx = w / w0, sy = h / h0;
  // A perfectly horizontal stroke has 0 / 0 in height, so its width alone decides. Otherwise the
  // more stretched axis wins, keeping curves smooth there.
  const float m = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::max(sx, sy);
  return m * zoom * window_scale;
}

std::optional<StrokeTessellation> tessellate(const std::vector<Vec2>& points, float width,
                                             float lod) {
  // The negated comparison also refuses a NaN width.
  if (points.empty() || !(width > 0) || !std::isfinite(width) || width > kMaxCoordinate)
    return std::nullopt;
  if (!std::ranges::all_of(points, usable)) return std::nullopt;
  if (!(lod > 0) || !std::isfinite(lod)) return std::nullopt;
  std::vector<Vec2> path(points);
  // One point: a tiny segment so that the round caps draw a dot.
  if (path.size() == 1) path.push_back({path[0].x + 0.01f, path[0].y + 0.01f});

  StrokeTessellation out;
  out.level_of_detail = lod;
  out.vertices.reserve(512);
  out.indices.reserve(1024);
  Mesh mesh(out);
  const float radius = width / 2;
  const int segments = circle_segments(radius, 0.1f / lod);
  std::vector<Vec2> pts;
  pts.reserve(path.size());
  // Only neighbours are compared, so a path may return to an earlier point; a zero-length segment
  // would have no direction for its caps and joins.
  for (const Vec2 p : path)
    if (pts.empty() || !(p == pts.back())) pts.push_back(p);
  // Reached when all points coincide, also for a single point so far out that adding 0.01 is lost
  // in float rounding.
  if (pts.size() == 1) {
    mesh.disk(pts[0], radius, segments);
    return out;
  }
  // A quad along every segment; round caps are half disks, and a round join only needs the
  // wedge on the outer side of the bend (the inner side lies under both quads).
  const double step = 2.0 * std::numbers::pi / segments;
  auto angle = [&](std::size_t i) {
    return std::atan2(double(pts[i + 1].y) - pts[i].y, double(pts[i + 1].x) - pts[i].x);
  };
  const double half = std::numbers::pi / 2;
  // Starts at the left normal and sweeps half a turn through the side behind the first point.
  mesh.fan(pts[0], radius, angle(0) + half, std::numbers::pi, step);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    mesh.segment(pts[i], pts[i + 1], radius);
    if (i + 2 < pts.size()) {
      const double a0 = angle(i), a1 = angle(i + 1);
      // Brings the difference into −π to π: from 170° to −170° is a turn of 20°, not −340°. The
      // sign then tells which side of the bend is open.
      const double turn = std::remainder(a1 - a0, 2.0 * std::numbers::pi);
      if (turn > 0) {
        mesh.fan(pts[i + 1], radius, a0 - half, turn, step);
      } else if (turn < 0) {
        mesh.fan(pts[i + 1], radius, a0 + half, turn, step);
      }
    }
  }
  mesh.fan(pts.back(), radius, angle(pts.size() - 2) - half, std::numbers::pi, step);
  return out;
}

std::optional<gui::PathShape> build(const StrokeTessellation& t, const MeshView& view,
                                    Vec2 position, Vec2 scale, gui::Color color) {
  if (t.vertices.empty() || t.indices.size() < 3) return std::nullopt;
  gui::PathShape path;
  path.kind = gui::PathShape::Kind::Triangles;
  path.color = color;
  path.points.reserve(t.indices.size() / 3 * 3);
  for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t index = t.indices[i + k];
      // Returns nothing at all rather than the triangles gathered so far.
      if (index >= t.vertices.size()) return std::nullopt;  // a broken mesh paints nothing
      const Vec2 v = t.vertices[index];
      path.points.push_back(
          {(v.x * scale.x + position.x) * view.zoom + view.pan.x + view.origin.x,
           (v.y * scale.y + position.y) * view.zoom + view.pan.y + view.origin.y});
    }
  }
  return path;
}

gui::MeshTransform transform(const MeshView& view, Vec2 position, Vec2 scale) {
  // ((u·sx + x)·zoom + pan + origin) = u·(sx·zoom) + (x·zoom + pan + origin)
  return {{scale.x * view.zoom, scale.y * view.zoom},
          {position.x * view.zoom + view.pan.x + view.origin.x,
           position.y * view.zoom + view.pan.y + view.origin.y}};
}

void paint(const StrokeTessellation& t, const gui::MeshTransform& transform, gui::Color color,
           gui::Window& window) {
  if (t.vertices.empty() || t.indices.size() < 3) return;
  // Keeps its storage between strokes; the next call on this thread overwrites the contents.
  thread_local std::vector<gui::Point> vertices;
  vertices.resize(t.vertices.size());
  for (std::size_t i = 0; i < t.vertices.size(); ++i)
    vertices[i] = {t.vertices[i].x, t.vertices[i].y};
  window.paint_mesh({vertices, t.indices, transform, color});
}

// 0x80FF0000 is half-transparent red, while 0x00FF0000 is opaque red, so a fully transparent ink
// cannot be expressed.
gui::Color ink_color(std::uint32_t argb) {
  const std::uint8_t top = std::uint8_t(argb >> 24);
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
          top == 0 ? std::uint8_t(255) : top};
}

}  // namespace scene::ink_mesh
