#pragma once
// The board model a board view owns: its document, its view on the board, the tool in hand and
// the gesture in progress. Used only on the UI thread of that view.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/scene/document.hpp"
#include "core/scene/gesture.hpp"
#include "core/scene/types.hpp"

namespace scene {

enum class Tool : std::uint8_t {
  Pen = 0,
  Eraser = 1,
  Text = 2,
  Select = 3,
  Pan = 4,
  BoxSelect = 5
};

struct PanZoom {
  float pan_x = 0;
  float pan_y = 0;
  float zoom = 1;
  friend bool operator==(const PanZoom&, const PanZoom&) = default;
};

struct PageRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const PageRange&, const PageRange&) = default;
};

class SceneModel {
 public:
  SceneModel() = default;

  // Document.
  SceneDocument doc;

  // Tool and gesture.
  Gesture gesture = gesture::Idle{};
  std::vector<Id> selection;
  std::uint32_t pen_color = 0xDF8A72;
  float pen_width = 3.0f;
  float eraser_width = 4.0f;  // screen pixels
  bool rectangle = false;
  std::optional<Id> picked;
  Tool tool = Tool::Select;

  // View (view.cpp).
  float zoom = 1.0f;
  Vec2 pan;
  Vec2 viewport;  // width, height of the board view in pixels
  std::optional<Viewport> followed;

  bool following() const { return followed.has_value(); }
  // The one selected object, when exactly one is.
  std::optional<Id> selected() const {
    return selection.size() == 1 ? std::optional<Id>(selection.front()) : std::nullopt;
  }
  // Each committed eraser piece's source stroke, positions along it and offset, by the piece's id.
  const std::unordered_map<Id, PieceSource, IdHash>& cut_origins() const {
    return doc.piece_sources;
  }
  // The visible area on the screen, with its fallback when empty.
  Rect visible_area() const;
  Vec2 to_board(Vec2 screen) const;

  void clamp_pan();
  void pan_by(float dx, float dy);
  void zoom_at(float screen_x, float screen_y, float factor);
  void scroll_to_page(std::uint64_t page);
  PageRange visible_pages() const;
  void show_viewport(const Viewport& v);
  std::optional<PanZoom> viewport_transform(const Viewport& v) const;
  void follow_viewport(const Viewport& v);
  std::vector<Rect> outside_follow_rects() const;
  Rect content_rect(float top, float bottom) const;

  // Windows and selection (windows.cpp).
  Rect window_rect(const Rect& frame) const;
  Rect new_window_frame(std::optional<Vec2> at) const;
  Rect clamp_to_view(const Rect& r) const;
  // right_clear: pixels at the view's right edge that a tool column covers; the column of slots
  // starts left of them.
  Rect cascade_frame(std::uint64_t slot, float right_clear = 0) const;
  Rect free_window_frame(float right_clear = 0) const;
  void begin_window_drag(const Id& window, float x, float y, gesture::WindowDrag::Grip grip);
  std::optional<Rect> selection_bounds() const;
  // Screen rectangle to window frame units over the visible area.
  Rect to_window_frame(const Rect& screen) const;

  // Tools and gestures (gestures.cpp).
  void pointer_down(float x, float y);
  void pointer_move(float x, float y);
  void finish_gesture();
  void set_tool(Tool next);
  void select_rectangle_tool();
  void begin_object_drag(const Id& id, float x, float y, Grip grip);
  // Feeds an eraser pass; true when the board must repaint.
  bool erase_to(float x, float y, const Erasable& erasable);
  // True when the stroke in progress had to end because its parent changed.
  bool refresh_stroke_parent();

 private:
  void move_window(const gesture::WindowDrag& drag, Vec2 screen);
  void commit_erase(const EraserPass& pass);
};

}  // namespace scene
