// The selection as the paint pass draws it: the marks of the picked text or ink object (outline
// and resize handles) after the object, and the selection box and frames after everything.
#include <algorithm>
#include <cmath>

#include "desktop/scene/board.hpp"

namespace scene {

namespace {

// The two functions draw from different state: paint_selection_marks follows model.picked and is
// given one visible object at a time, while paint_selection follows the drag box and
// model.selection. Both convert board rectangles with to_window and then add fixed window sizes,
// so handles and gaps do not grow with the zoom. Both only read the board.
const gui::Color kMark = gui::rgb(0x87B8DD);
const gui::Color kHandleFill = gui::rgb(0xF4F8FC);
const gui::Color kHandleBorder = gui::rgb(0x4D7396);

}  // namespace

void Board::paint_selection_marks(const VisibleObject& v, gui::Window& window) const {
  const SceneObject& o = *v.object;
  if (!model.picked || !(*model.picked == o.id)) return;
  if (!o.as<TextContent>() && !o.as<InkContent>()) return;
  if (editing_text(o.id)) return;  // the editor frames its own text
  window.paint_quad(to_window(v.bounds), gui::Fill(), gui::Edges<float>::all(2), kMark,
                    gui::BorderStyle::Solid, {});
  // The outline is already painted by now, so a locked object or another tool still shows what is
  // picked, only without handles.
  if (model.tool != Tool::Select || is_locked(o.id)) return;
  static constexpr float kFactors[8][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f},
                                           {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
  for (const auto& f : kFactors) {
    const gui::Bounds at = to_window(make_rect(v.bounds.position.x + v.bounds.size.x * f[0],
                                               v.bounds.position.y + v.bounds.size.y * f[1], 0, 0));
    // The converted point is the handle's centre: a midpoint at x 200 gives a square from 196 to
    // 204.
    window.paint_quad({{at.origin.x - 4, at.origin.y - 4}, {8, 8}}, gui::Fill(kHandleFill),
                      gui::Edges<float>::all(1), kHandleBorder, gui::BorderStyle::Solid,
                      gui::Corners<float>::all(2));
  }
}

void Board::paint_selection(gui::Window& window) const {
  // Independent of the selection: the drag's box shows even when the early return below leaves no
  // frames.
  if (const auto* box = std::get_if<gesture::SelectBox>(&model.gesture)) {
    const Rect r = make_rect(
        std::min(box->start.x, box->current.x), std::min(box->start.y, box->current.y),
        std::fabs(box->current.x - box->start.x), std::fabs(box->current.y - box->start.y));
    window.paint_quad(to_window(r), gui::Fill(gui::rgba(0x87B8DD26)), gui::Edges<float>::all(1),
                      kMark, gui::BorderStyle::Dashed, gui::Corners<float>::all(2));
  }
  const auto all = model.selection_bounds();
  if (!all) return;
  for (const Id& id : model.selection) {
    const SceneObject* o = model.doc.get(id);
    if (!o) continue;
    if (auto r = model.doc.frame(*o)) {
      window.paint_quad(to_window(*r), gui::Fill(), gui::Edges<float>::all(1),
                        gui::rgba(0x87B8DD80), gui::BorderStyle::Solid,
                        gui::Corners<float>::all(2));
    }
  }
  const gui::Bounds s = to_window(*all);
  // Grown by 4 on each side: bounds 100 wide give a box 108 wide.
  window.paint_quad({{s.origin.x - 4, s.origin.y - 4}, {s.size.width + 8, s.size.height + 8}},
                    gui::Fill(), gui::Edges<float>::all(1.5f), kMark, gui::BorderStyle::Dashed,
                    gui::Corners<float>::all(3));
}

}  // namespace scene
