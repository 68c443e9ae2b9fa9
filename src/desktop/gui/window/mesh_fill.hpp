#pragma once
// Filled triangle meshes (stroke meshes): the union of the triangles, anti-aliased by exact
// signed-area coverage accumulated into one mask over the mesh's clipped bounding box, then one
// composite of the colour through it. Triangles sharing an edge sum to full coverage along it (no
// seams) whatever their winding; overlaps clamp to full coverage (a union, never darker).
#include <cstdint>
#include <span>

#include "desktop/gui/layout/color.hpp"
#include "desktop/gui/layout/geometry.hpp"

class QPainter;

namespace gui::inline window {

// Vertex (x, y) lands at (x·scale.x + offset.x, y·scale.y + offset.y) in the painter's
// coordinates (logical window pixels for a window's painter).
struct MeshTransform {
  Point scale{1, 1};
  Point offset{0, 0};
};

// Borrowed for one paint call: three indices per triangle. `outline`, when given, is the same
// cover as the triangles' edges with the edges two of them share left out, two indices (from, to)
// per edge, all triangles wound one way: the fill walks it instead.
struct MeshShape {
  std::span<const Point> vertices;
  std::span<const std::uint32_t> indices;
  MeshTransform transform;
  Color color;
  std::span<const std::uint32_t> outline = {};
};

// Fills the mesh through the painter's transform, clip and opacity, within `clip` (painter
// coordinates). Triangles with an index out of range or a vertex that is not finite are skipped;
// the mask never outgrows the clip, the painter's clip and the device.
void fill_mesh(QPainter& p, const MeshShape& mesh, Bounds clip);

}  // namespace gui::inline window
