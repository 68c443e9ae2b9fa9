/*
 * Turns ink objects and loose point lists into triangle meshes and paints them on a window or a
 * QPainter. Whole objects go through placed_mesh, which looks first for a mesh placed for this
 * exact view, then for a tessellation fine enough to be placed again, and only then tessellates.
 * Strokes cut by an eraser and partial repaints bypass those caches and tessellate their points
 * directly. Every path takes its transform and level of detail from the same helpers, so pieces
 * line up with the whole stroke.
 */
#include "desktop/scene/ink_paint.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "desktop/check_support/fault_points.hpp"

namespace scene::ink_paint {

namespace {

// Holds every view input of the transform and the level of detail; one left out would let
// placed_mesh return a stale placement.
ink_mesh::MeshViewKey view_key(const Board& board, const Rect& rect, Vec2 base,
                               float window_scale) {
  return {rect.position.x,       rect.position.y,       rect.size.x,      rect.size.y,
          board.model.pan.x,     board.model.pan.y,     base.x,           base.y,
          board.bounds.origin.x, board.bounds.origin.y, board.model.zoom, window_scale};
}

ink_mesh::MeshView mesh_view(const Board& board) {
  return {board.model.zoom, board.model.pan, {board.bounds.origin.x, board.bounds.origin.y}};
}

float needed_level(const Board& board, const Rect& rect, Vec2 base, float window_scale) {
  return ink_mesh::level_of_detail(ink_mesh::device_scale(rect.size.x, rect.size.y, base.x, base.y,
                                                          board.model.zoom, window_scale));
}

// Board units per unit of the stroke's own space: a rect 200 wide over a base 100 wide gives 2.
// Neither side of base may be zero.
Vec2 scale_of(const Rect& rect, Vec2 base) {
  return {rect.size.x / base.x, rect.size.y / base.y};
}

}  // namespace

void stroke_mesh(Board& board, const std::vector<Vec2>& points, std::uint32_t color, float width,
                 const Rect& rect, Vec2 base, gui::Window& window) {
  const auto t =
      ink_mesh::tessellate(points, width, needed_level(board, rect, base, window.scale_factor()));
  if (!t) return;
  ink_mesh::paint(*t, ink_mesh::transform(mesh_view(board), rect.position, scale_of(rect, base)),
                  ink_mesh::ink_color(color), window);
}

void paint_ink_object(Board& board, const VisibleObject& entry, gui::Window& window, bool counted) {
  const SceneObject& object = *entry.object;
  const auto* ink = object.as<InkContent>();
  if (!ink || !ink->points) return;
  const Rect& rect = entry.bounds;
  // An eraser pass in progress, ours first, then the live erasers of others in order, shows
  // what would survive; nothing is cached on this path.
  std::optional<std::vector<std::vector<Vec2>>> pieces;
  if (const auto* erase = std::get_if<gesture::Erase>(&board.model.gesture)) {
    pieces = erase->pass.visible_pieces(object.id, *ink->points);
  }
  // Stops at the first eraser that cuts this stroke, so cuts by several erasers are not combined.
  for (std::size_t i = 0; !pieces && i < board.previews().erasers.size(); ++i) {
    pieces = board.previews().erasers[i].preview.visible_pieces(object.id, *ink->points);
  }
  // An engaged but empty list paints nothing and still returns, so the whole stroke is not drawn
  // from the cache. Pieces keep the full stroke's rect and extent, which holds them in place.
  if (pieces) {
    for (const auto& piece : *pieces)
      stroke_mesh(board, piece, ink->color, ink->width, rect, ink->extent, window);
    return;
  }
  auto mesh = placed_mesh(board, entry, window.scale_factor());
  if (!mesh) return;  // tried again next frame
  if (counted && !PELU_FAULT("ink_never_counted")) ++board.ink_cache().painted;
  ink_mesh::paint(*mesh->tessellation, mesh->transform, mesh->color, window);
}

void paint_ink_part(Board& board, const VisibleObject& entry, QPainter& painter, gui::Bounds clip,
                    float window_scale, const std::function<bool(std::size_t)>& reaches) {
  const SceneObject& object = *entry.object;
  const auto* ink = object.as<InkContent>();
  if (!ink || !ink->points || ink->points->empty()) return;
  const std::vector<Vec2>& points = *ink->points;
  // A single point has no segment to ask reaches about.
  if (points.size() < 2) {
    if (auto mesh = placed_mesh(board, entry, window_scale))
      ink_mesh::paint_onto(painter, *mesh->tessellation, mesh->transform, mesh->color, clip);
    return;
  }
  const Rect& rect = entry.bounds;
  const gui::MeshTransform transform =
      ink_mesh::transform(mesh_view(board), rect.position, scale_of(rect, ink->extent));
  const gui::Color color = ink_mesh::ink_color(ink->color);
  const float level = needed_level(board, rect, ink->extent, window_scale);
  // Reused between calls to save allocations, so reaches must not call back into this function on
  // the same thread.
  thread_local std::vector<Vec2> stretch;
  auto flush = [&] {
    if (stretch.size() >= 2) {
      if (auto t = ink_mesh::tessellate(stretch, ink->width, level))
        ink_mesh::paint_onto(painter, *t, transform, color, clip);
    }
    stretch.clear();
  };
  stretch.clear();
  // With five points and segments 0, 1 and 3 picked, points 0 to 2 are painted when segment 2 is
  // refused, and points 3 and 4 by the last flush.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (!reaches(i)) {
      flush();
      continue;
    }
    if (stretch.empty()) stretch.push_back(points[i]);
    stretch.push_back(points[i + 1]);
  }
  flush();
}

std::optional<PlacedMesh> placed_mesh(Board& board, const VisibleObject& entry,
                                      float window_scale) {
  const SceneObject& object = *entry.object;
  const auto* ink = object.as<InkContent>();
  if (!ink || !ink->points) return std::nullopt;
  const Rect& rect = entry.bounds;
  const ink_mesh::MeshViewKey view = view_key(board, rect, ink->extent, window_scale);
  const gui::Color color = ink_mesh::ink_color(ink->color);
  // Marked before the lookups, so hits and failed tessellations count as used too.
  board.ink_cache().used.insert(object.id);
  auto mesh = board.ink_cache().meshes.find(object.id);
  // Point lists are compared by pointer: an equal list at another address misses, and a list
  // changed in place would go unnoticed.
  if (mesh != board.ink_cache().meshes.end() && mesh->second.view.same(view) &&
      mesh->second.points == ink->points && mesh->second.width == ink->width) {
    // The colour comes from the object, not the cache, so recolouring needs no new mesh.
    return PlacedMesh{mesh->second.tessellation, mesh->second.transform, color};
  }
  const float level = needed_level(board, rect, ink->extent, window_scale);
  auto cached = board.ink_cache().tessellations.find(object.id);
  ink_mesh::SharedTessellation tessellation;
  // A finer tessellation serves a coarser need: one made at level 2 is reused for level 1, while
  // level 4 makes a new one that replaces it.
  if (cached != board.ink_cache().tessellations.end() &&
      cached->second.made_from(ink->points, ink->width) &&
      cached->second.tessellation->level_of_detail >= level) {
    tessellation = cached->second.tessellation;
  } else {
    auto made = ink_mesh::tessellate(*ink->points, ink->width, level);
    // Nothing is stored on failure, so the next call tries again.
    if (!made) return std::nullopt;
    ++board.ink_cache().tessellated;
    tessellation = std::make_shared<const ink_mesh::StrokeTessellation>(std::move(*made));
    board.ink_cache().tessellations[object.id] = {ink->points, ink->width, tessellation};
  }
  const gui::MeshTransform transform =
      ink_mesh::transform(mesh_view(board), rect.position, scale_of(rect, ink->extent));
  // Shares the tessellation with the other cache, and must come before the move below empties the
  // local pointer.
  board.ink_cache().meshes[object.id] = {view, ink->points, ink->width, tessellation, transform};
  return PlacedMesh{std::move(tessellation), transform, color};
}

}  // namespace scene::ink_paint
