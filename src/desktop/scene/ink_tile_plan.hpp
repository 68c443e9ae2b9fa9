#pragma once
// Ink tiles on the board: each frame a group's ink is planned against the tile cache, missing
// tiles of a settled group are rendered on the background executor (at most four per board in
// flight), and the plan is painted from tiles with the changing strokes as meshes on top.
#include <cstddef>
#include <optional>
#include <vector>

#include "desktop/scene/board.hpp"

namespace scene::ink_tiles {

// The group an ink object belongs to: its parent and page, or neither for free ink.
InkGroupKey group_of(const SceneObject& object);

// A cached tile placed in the frame, logical window pixels.
struct TileImage {
  gui::Bounds at;
  gui::Image image;
  std::optional<gui::Bounds> except;  // a part left out, drawn from meshes instead
};

// A tile not cached yet: its strokes drawn as meshes inside its square only, while the tiles
// round it keep showing.
struct MeshPatch {
  gui::Bounds at;
  std::vector<std::size_t> strokes;  // indices into the visible objects, in drawing order
  gui::Bounds square;                // the tile's whole square
  gui::Image drawn;                  // the strokes already filled into a raster, when made
  gui::Bounds drawn_at;  // where that raster goes: the part of the square the strokes reach
};

struct InkPlan {
  std::vector<std::size_t> tiled;   // indices into the visible objects
  std::vector<std::size_t> direct;  // always meshes, on top
  // None: no tile to show, the tiled objects are meshes too.
  std::optional<std::vector<TileImage>> tiles;
  std::vector<MeshPatch> patches;  // beside `tiles`: the squares of the tiles still missing
};

// True when the local eraser pass or a live eraser would cut the object now.
bool cut_by_an_eraser(const Board& board, const SceneObject& object);

// clip: what the group must cover, logical window pixels, already clipped by the paint pass.
InkPlan paint(Board& board, const InkGroupKey& group, const std::vector<VisibleObject>& visible,
              gui::Bounds clip, gui::Window& window, Board::Cx& cx);
// members: the group's indices in `visible`, in drawing order.
InkPlan paint(Board& board, const InkGroupKey& group, const std::vector<VisibleObject>& visible,
              const std::vector<std::size_t>& members, gui::Bounds clip, gui::Window& window,
              Board::Cx& cx);
void paint_plan(Board& board, const InkPlan& plan, const std::vector<VisibleObject>& visible,
                gui::Window& window);

// The tasks that carry a tile job back to the board, and the wake-up after the settle time.
gui::Task<std::optional<gui::Image>> render_tile_job(gui::App& app, std::vector<TileStroke> strokes,
                                                     std::int32_t column, std::int32_t row);
gui::Task<> await_tile(gui::WeakEntity<Board> weak, gui::App& app,
                       gui::Task<std::optional<gui::Image>> job, TileKey key,
                       std::vector<PointList> sources);
gui::Task<> wake_after_settle(gui::WeakEntity<Board> weak, gui::App& app);

}  // namespace scene::ink_tiles
