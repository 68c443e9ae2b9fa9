#pragma once
// Painting ink objects and bare point lists as stroke meshes. Objects go through the board's
// per-object caches (a tessellation per level of detail, a placement per exact view); point lists
// that change every frame (eraser cuts, strokes in progress) are tessellated afresh.
#include <functional>
#include <optional>
#include <vector>

#include "desktop/scene/board.hpp"

namespace scene::ink_paint {

// Paints an ink object at its board rectangle; anything else is left alone.
// counted: whether it counts as an ink object painted (a stroke drawn in pieces counts once).
void paint_ink_object(Board& board, const VisibleObject& entry, gui::Window& window,
                      bool counted = true);

// An ink object's mesh placed for the current view, from the board's caches (made and cached
// when missing); none for no ink or no mesh.
struct PlacedMesh {
  ink_mesh::SharedTessellation tessellation;
  gui::MeshTransform transform;
  gui::Color color;
};
std::optional<PlacedMesh> placed_mesh(Board& board, const VisibleObject& entry, float window_scale);

// Paints only the stretches of an ink object made of the segments (points i, i + 1) that
// `reaches` picks, tessellated for the occasion and not cached, within clip (the painter's
// coordinates, logical window pixels). Where every segment that covers a pixel is picked, and
// no end of a stretch reaches it, the pixel is the whole object's. A stroke of one point is
// painted whole.
void paint_ink_part(Board& board, const VisibleObject& entry, QPainter& painter, gui::Bounds clip,
                    float window_scale, const std::function<bool(std::size_t)>& reaches);

// Tessellates and paints the points at once; callers without a base size pass (1, 1).
void stroke_mesh(Board& board, const std::vector<Vec2>& points, std::uint32_t color, float width,
                 const Rect& rect, Vec2 base, gui::Window& window);

}  // namespace scene::ink_paint
