#include "desktop/scene/ink_mesh/ink_mesh.hpp"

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
  if (!(step > 0)) return kMaxCircleSegments;
  const double n = std::ceil(2.0 * std::numbers::pi / step);
  return int(std::clamp(n, double(kMinCircleSegments), double(kMaxCircleSegments)));
}

struct Direction {
  double x = 0, y = 0;
};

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
    const double cross = cross_of(a, b, c);
    if (cross == 0) return;  // degenerate: covers nothing
    if (cross < 0) std::swap(b, c);
    out_.indices.push_back(a);
    out_.indices.push_back(b);
    out_.indices.push_back(c);
  }
  double cross_of(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    const Vec2 pa = out_.vertices[a], pb = out_.vertices[b], pc = out_.vertices[c];
    return (double(pb.x) - pa.x) * (double(pc.y) - pa.y) -
           (double(pb.y) - pa.y) * (double(pc.x) - pa.x);
  }
  // An outline edge of a piece, turned with the piece's triangles.
  void edge(std::uint32_t from, std::uint32_t to, bool forward) {
    out_.outline.push_back(forward ? from : to);
    out_.outline.push_back(forward ? to : from);
  }
  void disk(Vec2 centre, float radius, int segments) {
    const std::uint32_t mid = vertex(centre);
    const std::uint32_t first = std::uint32_t(out_.vertices.size());
    for (int i = 0; i < segments; ++i) {
      const double a = 2.0 * std::numbers::pi * i / segments;
      vertex({float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))});
    }
    for (int i = 0; i < segments; ++i)
      triangle(mid, first + std::uint32_t(i), first + std::uint32_t((i + 1) % segments));
    // The spokes cancel between neighbouring wedges: the rim, counter-clockwise as the
    // angles grow, is the outline.
    const std::uint32_t end = std::uint32_t(out_.vertices.size());
    for (std::uint32_t v = first; v < end; ++v) edge(v, v + 1 < end ? v + 1 : first, true);
  }
  // An arc of triangles around the centre over the sweep (either way), from the unit direction
  // `from` to the unit direction `to`: the arc's points turn by one rotation each, and the last
  // is `to` itself.
  void fan(Vec2 centre, float radius, Direction from, Direction to, double sweep, double step) {
    const int n = std::max(1, int(std::ceil(std::abs(sweep) / step)));
    const double c = std::cos(sweep / n), s = std::sin(sweep / n);
    const std::uint32_t mid = vertex(centre);
    const std::uint32_t first = std::uint32_t(out_.vertices.size());
    Direction d = from;
    for (int k = 0; k < n; ++k) {
      vertex({float(centre.x + radius * d.x), float(centre.y + radius * d.y)});
      d = {c * d.x - s * d.y, s * d.x + c * d.y};
    }
    vertex({float(centre.x + radius * to.x), float(centre.y + radius * to.y)});
    for (int k = 0; k < n; ++k)
      triangle(mid, first + std::uint32_t(k), first + std::uint32_t(k + 1));
    // Inner spokes cancel: the two outer spokes and the arc remain.
    const std::uint32_t last = first + std::uint32_t(n);
    // Each wedge's cross product is r² sin(sweep / n): its sign is the sweep's.
    const bool forward = sweep > 0;
    edge(mid, first, forward);
    for (std::uint32_t v = first; v < last; ++v) edge(v, v + 1, forward);
    edge(last, mid, forward);
  }
  // u: the unit direction from a to b.
  void segment(Vec2 a, Vec2 b, Direction u, float radius) {
    const float nx = float(-u.y * radius), ny = float(u.x * radius);
    const auto i0 = vertex({a.x + nx, a.y + ny});
    const auto i1 = vertex({b.x + nx, b.y + ny});
    const auto i2 = vertex({b.x - nx, b.y - ny});
    const auto i3 = vertex({a.x - nx, a.y - ny});
    triangle(i0, i1, i2);
    triangle(i0, i2, i3);
    // The shared diagonal cancels: the quad's four sides remain.
    const bool forward = cross_of(i0, i1, i2) >= 0;
    edge(i0, i1, forward);
    edge(i1, i2, forward);
    edge(i2, i3, forward);
    edge(i3, i0, forward);
  }

 private:
  StrokeTessellation& out_;
};

bool usable(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < kMaxCoordinate &&
         std::abs(p.y) < kMaxCoordinate;
}

}  // namespace

float level_of_detail(float t) {
  if (!(t > kMinLevelOfDetail)) return kMinLevelOfDetail;  // NaN too
  if (std::isinf(t)) return std::ldexp(1.0f, 127);
  const int e = int(std::ceil(std::log2(double(t))));
  return std::ldexp(1.0f, std::min(e, 127));
}

float device_scale(float w, float h, float w0, float h0, float zoom, float window_scale) {
  const float sx = w / w0, sy = h / h0;
  const float m = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::max(sx, sy);
  return m * zoom * window_scale;
}

std::optional<StrokeTessellation> tessellate(const std::vector<Vec2>& points, float width,
                                             float lod) {
  if (points.empty() || !(width > 0) || !std::isfinite(width) || width > kMaxCoordinate)
    return std::nullopt;
  if (!std::ranges::all_of(points, usable)) return std::nullopt;
  if (!(lod > 0) || !std::isfinite(lod)) return std::nullopt;
  std::vector<Vec2> path(points);
  // One point: a tiny segment so that the round caps draw a dot.
  if (path.size() == 1) path.push_back({path[0].x + 0.01f, path[0].y + 0.01f});

  StrokeTessellation out;
  out.level_of_detail = lod;
  Mesh mesh(out);
  const float radius = width / 2;
  const int segments = circle_segments(radius, 0.1f / lod);
  std::vector<Vec2> pts;
  pts.reserve(path.size());
  for (const Vec2 p : path)
    if (pts.empty() || !(p == pts.back())) pts.push_back(p);
  if (pts.size() == 1) {
    mesh.disk(pts[0], radius, segments);
    return out;
  }
  // A quad along every segment; round caps are half disks, and a round join only needs the
  // wedge on the outer side of the bend (the inner side lies under both quads).
  const double step = 2.0 * std::numbers::pi / segments;
  // Unit directions of the segments; the normals and the joins' turns follow from them.
  std::vector<Direction> along(pts.size() - 1);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double dx = double(pts[i + 1].x) - pts[i].x, dy = double(pts[i + 1].y) - pts[i].y;
    const double len = std::hypot(dx, dy);  // > 0: repeated points are gone
    along[i] = len > 0 ? Direction{dx / len, dy / len} : Direction{1, 0};
  }
  // The normals to the left and right of a direction (a quarter turn either way).
  auto left = [](Direction u) { return Direction{-u.y, u.x}; };
  auto right = [](Direction u) { return Direction{u.y, -u.x}; };
  std::vector<double> turns(along.size() - 1);
  for (std::size_t i = 0; i + 1 < along.size(); ++i) {
    const Direction u0 = along[i], u1 = along[i + 1];
    turns[i] = std::atan2(u0.x * u1.y - u0.y * u1.x, u0.x * u1.x + u0.y * u1.y);
  }
  // Sized at once: the cache keeps thousands of these, and every byte of slack or of a grown
  // copy is memory touched for the first time.
  auto wedges = [&](double sweep) {
    return std::size_t(std::max(1.0, std::ceil(std::abs(sweep) / step)));
  };
  std::size_t fans = 2, fan_wedges = 2 * wedges(std::numbers::pi);
  for (const double turn : turns) {
    if (turn == 0) continue;
    ++fans;
    fan_wedges += wedges(turn);
  }
  const std::size_t quads = along.size();
  out.vertices.reserve(4 * quads + 2 * fans + fan_wedges);
  out.indices.reserve(3 * (2 * quads + fan_wedges));
  out.outline.reserve(2 * (4 * quads + 2 * fans + fan_wedges));
  const Direction head = along.front(), tail = along.back();
  mesh.fan(pts[0], radius, left(head), right(head), std::numbers::pi, step);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    mesh.segment(pts[i], pts[i + 1], along[i], radius);
    if (i + 2 < pts.size()) {
      const double turn = turns[i];
      if (turn > 0) {
        mesh.fan(pts[i + 1], radius, right(along[i]), right(along[i + 1]), turn, step);
      } else if (turn < 0) {
        mesh.fan(pts[i + 1], radius, left(along[i]), left(along[i + 1]), turn, step);
      }
    }
  }
  mesh.fan(pts.back(), radius, right(tail), left(tail), std::numbers::pi, step);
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

namespace {

const std::vector<gui::Point>& window_points(const StrokeTessellation& t) {
  thread_local std::vector<gui::Point> vertices;
  vertices.resize(t.vertices.size());
  for (std::size_t i = 0; i < t.vertices.size(); ++i)
    vertices[i] = {t.vertices[i].x, t.vertices[i].y};
  return vertices;
}

}  // namespace

void paint(const StrokeTessellation& t, const gui::MeshTransform& transform, gui::Color color,
           gui::Window& window) {
  if (t.vertices.empty() || t.indices.size() < 3) return;
  window.paint_mesh({window_points(t), t.indices, transform, color, t.outline});
}

void paint_onto(QPainter& painter, const StrokeTessellation& t, const gui::MeshTransform& transform,
                gui::Color color, gui::Bounds clip) {
  if (t.vertices.empty() || t.indices.size() < 3) return;
  gui::fill_mesh(painter, {window_points(t), t.indices, transform, color, t.outline}, clip);
}

gui::Color ink_color(std::uint32_t argb) {
  const std::uint8_t top = std::uint8_t(argb >> 24);
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
          top == 0 ? std::uint8_t(255) : top};
}

}  // namespace scene::ink_mesh
