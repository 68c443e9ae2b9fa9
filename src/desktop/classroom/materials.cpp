/*
 * Works out which objects on the board get a window frame, where each frame lies on screen, and
 * which parts of it show under the windows above. Placement turns the scene model into a list of
 * rectangles in object order, splitting cuts each against those later in the list, and the last
 * step wraps the pieces in absolutely positioned elements. Each rectangle includes a margin of
 * kWindowMargin on every side, which has to come off again before a frame is sized.
 */
#include "desktop/classroom/materials.hpp"

#include <algorithm>

#include "desktop/scene/visible_rects.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;

namespace {

// Gestures other than these two count as moving nothing, so their objects keep their windows.
bool gesture_moves(const scene::Gesture& g, const scene::Id& id) {
  if (const auto* one = std::get_if<scene::gesture::MoveOne>(&g)) return one->id == id;
  if (const auto* set = std::get_if<scene::gesture::MoveSet>(&g))
    return std::ranges::any_of(set->entries, [&](const auto& e) { return e.id == id; });
  return false;
}

// The plain frame of one window: its title strip and border; the board draws the material.
gui::Div plain_frame(const MaterialWindow& w, float width, float height) {
  // The height covers the title strip too; the area below it gets no background, so the material
  // can show through.
  return ui::column()
      .w(px(width))
      .h(px(height))
      .items_stretch()
      .border(1)
      .border_color(ui::color(0x424D59))
      .rounded(px(6))
      .child(ui::row()
                 .h(px(kTitleStrip))
                 .flex_shrink_0()
                 .padding_x(px(8))
                 .bg(ui::color(0x30383E))
                 .rounded_tl(px(6))
                 .rounded_tr(px(6))
                 .child(ui::text_string(w.title, 12, 0xC5D4E3).flex_1().min_w(px(0)).truncate()));
}

// The window with its margin, where the handles reach.
gui::Div window_frame(const MaterialWindow& w, const WindowFrame& frame,
                      std::optional<gui::Bounds> shown = std::nullopt) {
  // The frame callback gets the size without the margin, but with the strips.
  const float width = w.rect.size.width - 2 * kWindowMargin;
  const float height = w.rect.size.height - 2 * kWindowMargin;
  // From the windows' shared coordinates to the frame's own, where (0, 0) is the corner inside the
  // margin. A part at x 300 of a rect at x 200 becomes 100 less the margin; a part that starts in
  // the margin comes out negative.
  if (shown)
    shown->origin = {shown->origin.x - w.rect.origin.x - kWindowMargin,
                     shown->origin.y - w.rect.origin.y - kWindowMargin};
  return gui::div()
      .w(px(w.rect.size.width))
      .h(px(w.rect.size.height))
      .p(px(kWindowMargin))
      .child(frame ? frame(w, width, height, shown) : plain_frame(w, width, height));
}

}  // namespace

std::vector<MaterialWindow> place_material_windows(
    const scene::SceneModel& model, const std::vector<scene::Id>& minimized,
    const std::function<bool(const scene::SceneObject&)>& has_controls) {
  std::vector<MaterialWindow> out;
  const float z = model.zoom;
  const float W = model.viewport.x, H = model.viewport.y;
  const auto& objects = model.doc.objects;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const scene::SceneObject& o = objects[i];
    // An object being moved has no window until the gesture ends.
    if (o.is_annotation() || gesture_moves(model.gesture, o.id)) continue;
    if (std::ranges::find(minimized, o.id) != minimized.end()) continue;
    const auto frame = model.doc.frame(o);
    if (!frame) continue;
    const float x = frame->position.x * z + model.pan.x;
    // The title strip sits above the object's own area and does not scale with the zoom. With y
    // 50, zoom 2 and pan 10, the material starts at 110 and the window one strip higher.
    const float y = frame->position.y * z + model.pan.y - kTitleStrip;
    // The minimum widens a small window to the right only, since x stays put.
    const float w = std::max(frame->size.x * z, kMinWindowWidth);
    const bool controls = has_controls && has_controls(o);
    const float h = frame->size.y * z + kTitleStrip + (controls ? kControlsStrip : 0);
    // Tested without the margin: a window that starts exactly at the right edge is dropped,
    // although its margin would reach into view.
    if (x >= W || y >= H || x + w <= 0 || y + h <= 0) continue;
    out.push_back(
        {o.id,
         i,
         o.title,
         {{x - kWindowMargin, y - kWindowMargin}, {w + 2 * kWindowMargin, h + 2 * kWindowMargin}},
         controls});
  }
  return out;
}

// A later window lies above an earlier one, so the list must keep the drawing order. A piece's
// `window` is a position in this list, not the object's index in the document.
std::vector<MaterialPiece> split_material_windows(const std::vector<MaterialWindow>& windows) {
  std::vector<MaterialPiece> out;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    std::vector<gui::Bounds> above;
    for (std::size_t j = i + 1; j < windows.size(); ++j)
      if (windows[j].rect.intersects(windows[i].rect)) above.push_back(windows[j].rect);
    // An uncovered window stays in one piece and needs no clipping.
    if (above.empty()) {
      out.push_back({i, windows[i].rect, true});
      continue;
    }
    // A window with no visible part left yields no piece and so no element.
    for (const gui::Bounds& part : scene::visible_rects(windows[i].rect, above))
      if (part.size.width > 0 && part.size.height > 0) out.push_back({i, part, false});
  }
  return out;
}

std::vector<gui::AnyElement> material_window_elements(const std::vector<MaterialWindow>& windows,
                                                      const WindowFrame& frame) {
  std::vector<gui::AnyElement> out;
  // Counts across all windows, since one window may give several parts and each needs its own id.
  std::uint64_t part_number = 0;
  for (const MaterialPiece& piece : split_material_windows(windows)) {
    const MaterialWindow& w = windows[piece.window];
    if (piece.whole) {
      out.push_back(gui::into_element(gui::div()
                                          .id(gui::ElementId("material-window", w.index))
                                          .absolute()
                                          .left(px(w.rect.origin.x))
                                          .top(px(w.rect.origin.y))
                                          .child(window_frame(w, frame))));
      continue;
    }
    // The part's box clips, and the full-size frame inside is shifted back by the part's offset,
    // so that it lands where the whole window would. For a window at x 200 and a part at x 300,
    // the frame's left is -100.
    out.push_back(
        gui::into_element(gui::div()
                              .id(gui::ElementId("material-part", part_number++))
                              .absolute()
                              .left(px(piece.part.origin.x))
                              .top(px(piece.part.origin.y))
                              .w(px(piece.part.size.width))
                              .h(px(piece.part.size.height))
                              .overflow_hidden()
                              .child(window_frame(w, frame, piece.part)
                                         .absolute()
                                         .left(px(w.rect.origin.x - piece.part.origin.x))
                                         .top(px(w.rect.origin.y - piece.part.origin.y)))));
  }
  return out;
}

}  // namespace classroom
