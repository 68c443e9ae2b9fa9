/*
 * Decides which system cursor the board asks for and draws the pointers it replaces.
 * Board::cursor_style hides the system pointer for the eraser and for a pen that may write, and
 * Board::paint_canvas draws those two itself, so the conditions in both must stay the same or the
 * user sees two pointers or none. paint_canvas also records where the local pointer is in board
 * units. Other participants' marks are built as elements by remote_pointer from the same icons,
 * tints and eraser layers.
 */
#include "desktop/scene/cursors.hpp"

#include <cmath>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

namespace {

constexpr std::uint32_t kHalo = 0xFFFFFF;
constexpr std::uint32_t kEraserLine = 0x1F3347;
constexpr std::uint32_t kArrow = 0x2F6FB3;
// The last byte is alpha, as this one goes to gui::rgba; the colours above go to gui::rgb and have
// none.
constexpr std::uint32_t kBadge = 0x1B2633D9;
constexpr float kHandleReach = 7;

gui::AnyElement icon(const char* asset, std::uint32_t tint, float x, float y, float side) {
  return gui::into_element(gui::svg()
                               .path(asset)
                               .absolute()
                               .left(gui::px(x))
                               .top(gui::px(y))
                               .w(gui::px(side))
                               .h(gui::px(side))
                               .text_color(gui::rgb(tint)));
}

// Four white copies one pixel off in each direction, then the icon: a halo without a blur.
void haloed(gui::Div& box, const char* asset, std::uint32_t tint, float side) {
  // Later children lie over earlier ones, so the tinted copy has to come last.
  box.child(icon(asset, kHalo, -1, 0, side))
      .child(icon(asset, kHalo, 1, 0, side))
      .child(icon(asset, kHalo, 0, -1, side))
      .child(icon(asset, kHalo, 0, 1, side))
      .child(icon(asset, tint, 0, 0, side));
}

}  // namespace

namespace cursors {

// Anything above the low 24 bits selects the highlighter; the tint looks at the low 24 bits alone.
// Brightness is weighed as 3r + 6g + b, at most 2550: grey 0xC8C8C8 gives 2000 and keeps its
// colour, 0xC9C9C9 gives 2010 and is replaced.
PenIcon pen_icon(std::uint32_t color) {
  const std::uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  const std::uint32_t tint = 3 * r + 6 * g + b < 2001 ? (color & 0xFFFFFF) : kPenTintTooLight;
  if (color < 0x1000000) return {"pen.svg", {4, 20}, tint};
  return {"highlighter.svg", {5.5f, 18.5f}, tint};
}

// Rejects points more than 7 px outside, then sorts each axis by the edge it is near. With x from
// 100 to 300 and y from 50 to 150, the point (297, 90) gives (1, 0), the right side; (200, 90) is
// near no edge and gives none.
std::optional<std::pair<int, int>> handle_at(gui::Bounds r, gui::Point p) {
  if (p.x < r.left() - kHandleReach || p.x > r.right() + kHandleReach ||
      p.y < r.top() - kHandleReach || p.y > r.bottom() + kHandleReach) {
    return std::nullopt;
  }
  auto side = [](float v, float lo, float hi) {
    // The low edge is tested first and wins when both are in reach: between 0 and 10, a value of 6
    // gives -1.
    if (std::fabs(v - lo) <= kHandleReach) return -1;
    if (std::fabs(v - hi) <= kHandleReach) return 1;
    return 0;
  };
  const int hx = side(p.x, r.left(), r.right());
  const int hy = side(p.y, r.top(), r.bottom());
  if (hx == 0 && hy == 0) return std::nullopt;
  return std::pair{hx, hy};
}

// Expects a pair from handle_at, which is never (0, 0). Equal signs are the top left and bottom
// right corners, unequal ones the other two.
gui::Cursor resize_cursor(int hx, int hy) {
  if (hx == 0) return gui::Cursor::ResizeUpDown;
  if (hy == 0) return gui::Cursor::ResizeLeftRight;
  if (hx == hy) return gui::Cursor::ResizeDiagonal;
  return gui::Cursor::ResizeAntiDiagonal;
}

gui::AnyElement name_badge(const std::string& name, float x, float y) {
  return gui::into_element(gui::div()
                               .absolute()
                               .left(gui::px(x))
                               .top(gui::px(y))
                               .pt(gui::px(1))
                               .pb(gui::px(1))
                               .pl(gui::px(5))
                               .pr(gui::px(5))
                               .rounded(gui::px(4))
                               .bg(gui::Fill(gui::rgba(kBadge)))
                               .text_size(10)
                               .text_color(gui::white())
                               .whitespace_nowrap()
                               .child(name));
}

}  // namespace cursors

namespace ink_paint {

std::array<CursorLayer, 3> eraser_cursor_layers() {
  return {{{"eraser-cursor-fill.svg", 0xFFFFFF},
           {"eraser-cursor-sleeve.svg", 0x4D7396},
           {"eraser-cursor-line.svg", kEraserLine}}};
}

// The offset of 17, half of 34, centres the icon on (x, y).
gui::AnyElement live_eraser_pointer(const std::string& name, float x, float y) {
  gui::Div box = gui::div()
                     .absolute()
                     .left(gui::px(x - 17))
                     .top(gui::px(y - 17))
                     .w(gui::px(34))
                     .h(gui::px(34));
  for (const CursorLayer& layer : eraser_cursor_layers())
    box.child(icon(layer.asset, layer.tint, 0, 0, 34));
  box.child(cursors::name_badge(name, 30, -4));
  return gui::into_element(std::move(box));
}

}  // namespace ink_paint

// None means the board asks for no cursor of its own.
std::optional<gui::Cursor> Board::cursor_style(gui::Point m) const {
  std::optional<gui::Cursor> out;
  const bool writing = locks_.writing_allowed();
  // Test builds: the system pointer standing for the eraser that the board should draw.
  const bool eraser_drawn = model.tool == Tool::Eraser && !PELU_FAULT("eraser_system_pointer");
  if (eraser_drawn || (model.tool == Tool::Pen && writing)) out = gui::Cursor::Hidden;
  if (model.tool == Tool::BoxSelect) {
    // Window to board units: take off the board's origin and the pan, then divide by the zoom.
    // With origin 100, pan 200 and zoom 2, a pointer at 500 is at 100.
    const Vec2 p{(m.x - bounds.origin.x - model.pan.x) / model.zoom,
                 (m.y - bounds.origin.y - model.pan.y) / model.zoom};
    const auto sel = model.selection_bounds();
    const bool inside = sel && p.x >= sel->position.x && p.x <= sel->right() &&
                        p.y >= sel->position.y && p.y <= sel->bottom();
    // While the set is being moved the hand stays, even if the pointer gets outside the selection.
    out = std::holds_alternative<gesture::MoveSet>(model.gesture) || inside
              ? gui::Cursor::OpenHand
              : gui::Cursor::Crosshair;
  }
  // Resize cursors are for an unlocked picked object that is ink or text; the lookup may still
  // find nothing.
  if (model.tool == Tool::Select && model.picked && !is_locked(*model.picked)) {
    const SceneObject* o = model.doc.get(*model.picked);
    if (o && (o->as<InkContent>() || o->as<TextContent>())) {
      if (auto r = model.doc.frame(*o)) {
        // Compared in window pixels, so the 7 px reach feels the same at every zoom.
        if (auto grip = cursors::handle_at(to_window(*r), m))
          out = cursors::resize_cursor(grip->first, grip->second);
      }
    }
  }
  return out;
}

// The eraser is tested first, then the plain arrow, and the pen is what remains. Each box is
// shifted so that the icon's own hot spot lands on (x, y): a pen at (100, 100) with its tip at (4,
// 20) puts the box at (96, 80).
gui::AnyElement cursors::remote_pointer(const RemotePointer& mark, float x, float y) {
  if (mark.eraser) return ink_paint::live_eraser_pointer(mark.name, x, y);
  if (mark.cursor) {
    gui::Div box = gui::div()
                       .absolute()
                       .left(gui::px(x - 4.2f))
                       .top(gui::px(y - 2.1f))
                       .w(gui::px(20))
                       .h(gui::px(20));
    haloed(box, "cursor.svg", kArrow, 20);
    box.child(cursors::name_badge(mark.name, 18, 14));
    return gui::into_element(std::move(box));
  }
  const cursors::PenIcon pen = cursors::pen_icon(mark.color);
  gui::Div box = gui::div()
                     .absolute()
                     .left(gui::px(x - pen.tip.x))
                     .top(gui::px(y - pen.tip.y))
                     .w(gui::px(24))
                     .h(gui::px(24));
  haloed(box, pen.asset, pen.tint, 24);
  box.child(cursors::name_badge(mark.name, 24, -6));
  return gui::into_element(std::move(box));
}

void Board::paint_canvas(gui::Bounds canvas, bool hovered, gui::Window& window, Cx& cx) {
  // The frame goes first so that the cursors below lie on top of it.
  paint_frame(canvas, window, cx);
  const bool writing = locks_.writing_allowed();
  const bool eraser = model.tool == Tool::Eraser && !PELU_FAULT("eraser_system_pointer");
  const bool pen = model.tool == Tool::Pen && writing;
  const gui::Point m = window.mouse_position();
  gui::App& app = cx.app();
  if (eraser && hovered) {
    for (const ink_paint::CursorLayer& layer : ink_paint::eraser_cursor_layers())
      window.paint_svg({{m.x - 17, m.y - 17}, {34, 34}}, layer.asset, gui::rgb(layer.tint), app);
    // Window pixels: the circles keep their size at every zoom.
    const float s = model.eraser_width;
    // The eraser width serves as a radius here. At 20, a white ring 42 px across with a 3 px
    // border is laid down, then a dark 1 px ring 40 px across over it.
    window.paint_quad({{m.x - (s + 1), m.y - (s + 1)}, {2 * (s + 1), 2 * (s + 1)}}, gui::Fill(),
                      gui::Edges<float>::all(3), gui::rgb(kHalo), gui::BorderStyle::Solid,
                      gui::Corners<float>::all(s + 1));
    window.paint_quad({{m.x - s, m.y - s}, {2 * s, 2 * s}}, gui::Fill(), gui::Edges<float>::all(1),
                      gui::rgb(kEraserLine), gui::BorderStyle::Solid, gui::Corners<float>::all(s));
  }
  // The order sets the priority: without the right to write there is no pointer at all, not even
  // an override; an override beats the mouse; and the mouse counts only while over the canvas.
  if (!writing) {
    input_.pointer.reset();
  } else if (input_.pointer_override) {
    input_.pointer = *input_.pointer_override;
  } else if (hovered) {
    input_.pointer = Vec2{(m.x - bounds.origin.x - model.pan.x) / model.zoom,
                          (m.y - bounds.origin.y - model.pan.y) / model.zoom};
  } else {
    input_.pointer.reset();
  }
  if (pen && hovered) {
    const cursors::PenIcon icon = cursors::pen_icon(model.pen_color);
    // Moves the icon's corner so that its tip, not its corner, sits at the mouse.
    const gui::Point a{m.x - icon.tip.x, m.y - icon.tip.y};
    const gui::Point offsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const gui::Point o : offsets)
      window.paint_svg({{a.x + o.x, a.y + o.y}, {24, 24}}, icon.asset, gui::rgb(kHalo), app);
    window.paint_svg({a, {24, 24}}, icon.asset, gui::rgb(icon.tint), app);
  }
}

}  // namespace scene
