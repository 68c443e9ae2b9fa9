#pragma once
// Painting ink objects and bare point lists as stroke meshes. Objects go through the board's
// per-object caches (a tessellation per level of detail, a placement per exact view); point lists
// that change every frame (eraser cuts, strokes in progress) are tessellated afresh.
#include <vector>

#include "desktop/scene/board.hpp"

namespace scene::ink_paint {

// Paints an ink object at its board rectangle; anything else is left alone.
// counted: whether it counts as an ink object painted (a stroke drawn in pieces counts once).
void paint_ink_object(Board& board, const VisibleObject& entry, gui::Window& window,
                      bool counted = true);

// Tessellates and paints the points at once; callers without a base size pass (1, 1).
void stroke_mesh(Board& board, const std::vector<Vec2>& points, std::uint32_t color, float width,
                 const Rect& rect, Vec2 base, gui::Window& window);

}  // namespace scene::ink_paint
