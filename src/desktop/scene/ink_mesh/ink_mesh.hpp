#pragma once
// Stroke meshes: a pen or highlighter stroke tessellated into triangles in its own units, at a
// power-of-two level of detail, and the per-view transform of those triangles to window pixels.
// The tessellator sits behind `tessellate` alone so it can be swapped.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/scene/object.hpp"
#include "desktop/gui/layout/color.hpp"
#include "desktop/gui/window/mesh_fill.hpp"
#include "desktop/gui/window/paint.hpp"

namespace gui::inline window {
class Window;
}

namespace scene::ink_mesh {

// Never changed after it is made; shared between the cache and a frame being painted.
struct StrokeTessellation {
  std::vector<Vec2> vertices;          // stroke units
  std::vector<std::uint32_t> indices;  // three per triangle, all wound the same way
  // The same cover as the triangles' edges without the edges two triangles share: (from, to)
  // pairs, wound as the triangles are. What the fill walks.
  std::vector<std::uint32_t> outline;
  float level_of_detail = 1;
};
using SharedTessellation = std::shared_ptr<const StrokeTessellation>;

inline constexpr float kMinLevelOfDetail = 1.0f / 64;

// The power of two at or above t (device pixels per stroke unit), never below 1/64.
float level_of_detail(float t);
// t for a stroke of base size (w0, h0) shown at (w, h) board units; a NaN scale yields the other.
float device_scale(float w, float h, float w0, float h0, float zoom, float window_scale);

// An open polyline's stroke with round caps and joins, tolerance 0.1 / level of detail. None for
// no points, a width that is not positive and finite, or a coordinate that is not finite.
std::optional<StrokeTessellation> tessellate(const std::vector<Vec2>& points, float width,
                                             float level_of_detail);

// Where the mesh lands: board units × zoom + pan + board origin = logical window pixels.
struct MeshView {
  float zoom = 1;
  Vec2 pan;
  Vec2 origin;
};

// Each vertex (u, v) goes to ((u·sx + x)·zoom + pan + origin); none when there are no triangles.
std::optional<gui::PathShape> build(const StrokeTessellation& tessellation, const MeshView& view,
                                    Vec2 position, Vec2 scale, gui::Color color);

// The same placement as `build`, for painting the tessellation's own vertices.
gui::MeshTransform transform(const MeshView& view, Vec2 position, Vec2 scale);

// Fills the tessellation through the transform with the window's mesh painter.
void paint(const StrokeTessellation& tessellation, const gui::MeshTransform& transform,
           gui::Color color, gui::Window& window);

// The same onto any painter (an offscreen raster), within clip (painter coordinates).
void paint_onto(QPainter& painter, const StrokeTessellation& tessellation,
                const gui::MeshTransform& transform, gui::Color color, gui::Bounds clip);

// 0xAARRGGBB with a top byte of 0 meaning opaque.
gui::Color ink_color(std::uint32_t argb);

}  // namespace scene::ink_mesh

namespace scene::ink_mesh {

// The view a built path is valid for: any change of these twelve values rebuilds it.
struct MeshViewKey {
  float x = 0, y = 0, w = 0, h = 0;
  float pan_x = 0, pan_y = 0;
  float w0 = 0, h0 = 0;
  float origin_x = 0, origin_y = 0;
  float zoom = 0, window_scale = 0;
  // Exact float equality: NaN never matches, so such a view never serves from the cache.
  bool same(const MeshViewKey& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h && pan_x == o.pan_x && pan_y == o.pan_y &&
           w0 == o.w0 && h0 == o.h0 && origin_x == o.origin_x && origin_y == o.origin_y &&
           zoom == o.zoom && window_scale == o.window_scale;
  }
};

// A tessellation cached for one stroke. It holds the point list it was made from: the list's
// storage cannot be reused by another stroke while the entry lives, so identity and width
// decide whether the geometry is still the stroke's.
struct CachedTessellation {
  PointList points;
  float width = 0;
  SharedTessellation tessellation;
  bool made_from(const PointList& p, float w) const { return points == p && width == w; }
};

struct MeshEntry {
  MeshViewKey view;
  PointList points;
  float width = 0;
  SharedTessellation tessellation;
  gui::MeshTransform transform;  // to logical window pixels
};

}  // namespace scene::ink_mesh
