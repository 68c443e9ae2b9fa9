#pragma once
// The board's painter: the paint pass of one frame over the board as its frame step left it,
// with what painting keeps between frames (ink meshes and tiles, scaled rasters, the cut-outs of
// page windows, the visible layout, the counts). The board owns one and hands itself over only
// from its frame step, after the frame's model changes and before the next operation: the painter
// reads a settled model and changes nothing of it, only its own caches and the page images it asks
// for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/ink_tiles/ink_cache.hpp"
#include "desktop/scene/live/previews.hpp"
#include "desktop/scene/visible_layout.hpp"
#include "desktop/scene/web/holes.hpp"

namespace scene {

class Board;

// What the board's paint pass counts.
struct BoardCounts {
  std::uint64_t draws = 0;
  std::uint64_t frames = 0;
  std::uint64_t pdf_page_paints = 0;
  std::uint64_t live_paints = 0;   // others' strokes and texts in progress painted
  std::uint64_t movie_paints = 0;  // video objects painted with a frame
};

// What one paint pass draws, as the frame step worked it out (board_frame.cpp).
struct ScenePaint;

class BoardPainter {
 public:
  using Cx = gui::Context<Board>;

  // The objects in view and their ink groups for this frame: last frame's while their sources
  // are unchanged.
  const VisibleLayout& visible_layout(const Board& board);
  // The layout the last frame drew, whatever the board shows now.
  const VisibleLayout& last_layout() const { return layout_; }
  // Paints the board canvas (the board's bounds) and sweeps the caches after it.
  void paint(Board& board, gui::Window& window, Cx& cx);
  // The slot a thing in progress goes to: after its parent and what hangs on it, else at the
  // first object that is neither a leading picture nor an annotation.
  static std::size_t overlay_slot(const std::vector<VisibleObject>& visible,
                                  const IdSet& leading_pictures, std::optional<Id> parent);
  // The window rectangles the ink and text above the page at this document index cover where
  // they meet the page's rectangle, strokes in progress on it included (board_page_holes.cpp).
  std::vector<gui::Bounds> annotation_holes(Board& board, std::size_t page_index,
                                            const gui::Bounds& page, gui::Window& window, Cx& cx);
  // Starts a pass of the page windows' cut-outs: those the last pass did not ask for go.
  void next_holes_pass() { holes_.next_pass(); }
  // Placeholder labels: one 18 px line of 12 px "Segoe UI" with its top-left at the point.
  static void paint_label(gui::Window& window, gui::Point at, std::string_view text);
  // One entry of the live texts: the text, a frame round it and its author's name above.
  void paint_live_text(Board& board, const live::LiveTextPreview& entry, gui::Window& window,
                       Cx& cx);
  // Drops every cached picture of the painter from the app's image store.
  void release_images(gui::App& app);

  ink_tiles::InkCache& ink() { return ink_; }
  const ink_tiles::InkCache& ink() const { return ink_; }
  const BoardCounts& counts() const { return counts_; }

 private:
  ink_tiles::InkCache ink_;
  web::HoleCache holes_;
  BoardCounts counts_;
  VisibleLayout layout_;

  void paint_scene(Board& board, const ScenePaint& frame, gui::Window& window, Cx& cx);
  void paint_object(Board& board, const ScenePaint& frame, std::size_t index, gui::Window& window,
                    Cx& cx);
  void paint_picture(Board& board, gui::Bounds at, const gui::Image& source, gui::Window& window,
                     Cx& cx);
  void paint_media(const Board& board, const SceneObject& object, gui::Bounds at,
                   gui::Window& window);
  void paint_web(const Board& board, const SceneObject& object, gui::Bounds at,
                 gui::Window& window) const;
  // occluders: the page areas the thing drawn must stay out of.
  void paint_pen_stroke(Board& board, const std::vector<gui::Bounds>& occluders,
                        gui::Window& window);
  void paint_live_stroke(Board& board, const live::LiveStrokePreview& stroke,
                         const std::vector<gui::Bounds>& occluders, gui::Window& window);
  void paint_live_text_parts(Board& board, const live::LiveTextPreview& entry,
                             const std::vector<gui::Bounds>& occluders, gui::Window& window,
                             Cx& cx);
  // The picked text or ink object's outline and handles, drawn right after it.
  static void paint_selection_marks(const Board& board, const VisibleObject& v,
                                    gui::Window& window);
  // The selection box and frames, after every object.
  static void paint_selection(const Board& board, gui::Window& window);
  void evict_rasters(Board& board, gui::App& app);
  void drop_gone_meshes(const Board& board);
  void evict_idle_tiles(const Board& board, Cx& cx);
  const std::vector<gui::Bounds>& annotation_cover(Board& board, const SceneObject& object,
                                                   gui::Window& window, Cx& cx);
  static gui::Bounds annotation_clip(const Board& board, const SceneObject& object);
  static void stroke_cover(const Board& board, const std::vector<Vec2>& points, float width,
                           const Rect& area, Vec2 base, gui::Bounds clip, gui::Window& window,
                           std::vector<gui::Bounds>& out);
};

}  // namespace scene
