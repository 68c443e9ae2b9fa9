/*
 * Draws the board's tool column, its pen and eraser panels and the bar over a selected object, and
 * carries out their clicks. The drawing functions read the board's model and keep no state; a
 * click calls a ClassroomView handler, which changes the model inside cx.update and then notifies
 * the view, so the next draw shows the new values. The pen's mode has no field of its own: it
 * lives in the top byte of the pen colour, and the colour helpers must preserve it. bar_object
 * decides both whether the selection bar is drawn and whether its edits still apply.
 */
#include "desktop/classroom/tools.hpp"

#include <algorithm>
#include <cmath>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using scene::Tool;
using Cx = ClassroomView::Cx;

// --- geometry

float tool_column_top(float h) {
  // Centres the column, but never nearer than 12 px to the top. With the reference height of 431,
  // a board 831 high gives 200, and one 400 high would give -15.5 and so gets 12.
  return std::max((h - kToolColumnHeight) / 2, 12.0f);
}
float pen_options_top(float h) {
  // The panel sits 40 px below the column's top and moves up on a low board to keep 144 px beneath
  // its top. A height of 831 gives 240; a height of 180 gives 36, since 52 would be too low. Below
  // 156 the 12 px margin wins over that room.
  return std::min(tool_column_top(h) + 40, std::max(h - 144, 12.0f));
}
float eraser_options_top(float h) {
  // Works like pen_options_top with a larger offset and 90 px kept below: a height of 400 gives
  // 162, and a height of 200 gives 110.
  return std::min(tool_column_top(h) + 150, std::max(h - 90, 12.0f));
}

gui::Point selection_bar_position(const scene::Rect& frame, float z, scene::Vec2 pan,
                                  scene::Vec2 viewport) {
  const float w = viewport.x, h = viewport.y;
  // Board coordinates become view pixels by scaling first and adding the pan after, so the pan is
  // in pixels and is not scaled.
  const float x = frame.position.x * z + pan.x;
  const float y = frame.position.y * z + pan.y;
  // Keeps 280 px for the bar at the right edge. The outer bound is itself at least 8, so a view
  // narrower than 288 still puts the bar at 8 and not off the left side.
  const float left = std::min(std::max(x, 8.0f), std::max(w - 280, 8.0f));
  // The bar is 32 px high, so 42 leaves a gap of 10 above the object.
  float top = y - 42;
  // No room above: the bar goes 8 px under the object if 50 px remain there. With zoom 2, pan y 20
  // and an object at y 5 that is 30 high, y is 30 and top is -12; the lower edge is at 90, so a
  // view 600 high gives 98. If the object fills the height as well, the result is 8, over the
  // object.
  if (top < 8) {
    const float below = y + frame.size.y * z;
    top = h >= below + 50 ? below + 8 : std::min(std::max(top, 8.0f), std::max(h - 70, 8.0f));
  }
  return {left, top};
}

// --- options

bool is_highlighter(std::uint32_t pen_color) {
  // A plain pen colour has a zero top byte, so a value with something in that byte is a
  // highlighter.
  return pen_color >= 0x01000000;
}

// Switches the mode and keeps the colour. The width changes just when it belongs to the other
// mode, with 10 as the border: a pen of 3 becomes a highlighter of 16 and goes back to 3, while a
// width of 12 stays 12 when the highlighter is chosen.
PenSetting with_mode(PenSetting pen, bool highlighter) {
  const std::uint32_t rgb = pen.color & 0xFFFFFF;
  if (highlighter) {
    // The shift binds tighter than the bitwise or, so the alpha lands in the top byte, where
    // is_highlighter looks for it.
    pen.color = rgb | kHighlightAlpha << 24;
    if (pen.width < 10) pen.width = 16;
  } else {
    pen.color = rgb;
    if (pen.width >= 10) pen.width = 3;
  }
  return pen;
}

std::uint32_t with_color(std::uint32_t pen_color, std::uint32_t rgb) {
  // Keeps the mode byte of the old colour: 0x80FF0000 with 0x0000FF gives 0x800000FF, still a
  // highlighter. The mask stops a stray top byte in rgb from changing the mode.
  return (pen_color & 0xFF000000) | (rgb & 0xFFFFFF);
}

std::string width_text(float width) {
  // Rounds for display alone, with halves going away from zero: 2.5 reads as 3 px while the pen
  // keeps 2.5.
  return std::to_string(static_cast<long long>(std::lround(width))) + " px";
}

// Gives null when nothing is picked, when the picked id has no object in the document, and for an
// object that is no annotation or is locked. The pointer leads into the document, so use it before
// the document changes.
const scene::SceneObject* bar_object(const scene::Board& b) {
  if (!b.model.picked) return nullptr;
  const scene::SceneObject* object = b.model.doc.get(*b.model.picked);
  if (!object || !object->is_annotation() || b.is_locked(object->id)) return nullptr;
  return object;
}

// --- the view's handlers of these parts

void ClassroomView::choose_tool(Tool tool, bool rectangle, gui::Window& window, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    // Text editing is finished before the tool changes, so that step still sees the old tool.
    b.texts().finish(b, bcx);
    // With rectangle set, the tool argument is not used; select_rectangle_tool makes the choice.
    if (rectangle)
      b.model.select_rectangle_tool();
    else
      b.model.set_tool(tool);
    // The click was on a button, so the focus goes back to the board for the keys that follow.
    window.focus(b.focus);
    b.finish_gesture(bcx);
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::open_popover(ClassroomPopover which, Cx& cx) {
  // Opening is safe to repeat: a press and the click after it may both ask for the same panel, and
  // the second call changes nothing. There is one popover value, so opening a panel also replaces
  // the one shown before.
  if (popover == which) return;
  popover = which;
  cx.notify();
}

void ClassroomView::step_history(bool redo, Cx& cx) {
  cx.update(board, [redo](scene::Board& b, scene::Board::Cx& bcx) { b.undo_redo(redo, bcx); });
  cx.notify();
}

void ClassroomView::fit_board(Cx& cx) {
  cx.update(board, [](scene::Board& b, scene::Board::Cx& bcx) {
    b.fit_content(bcx);
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::edit_selected(SelectionEdit edit, Cx& cx) {
  cx.update(board, [edit](scene::Board& b, scene::Board::Cx& bcx) {
    // The bar may be pressed from the keyboard after the lock or the object changed.
    const scene::SceneObject* object = bar_object(b);
    if (!object) return;
    // The id is copied because the edits below change the document that object points into.
    const scene::Id id = object->id;
    switch (edit) {
      case SelectionEdit::Smaller:
      case SelectionEdit::Bigger:
        // A gesture in progress is ended before the object is scaled or raised, so the two changes
        // don't overlap.
        b.model.finish_gesture();
        b.model.doc.scale_object(id, edit == SelectionEdit::Bigger ? kBigger : kSmaller);
        break;
      case SelectionEdit::Front:
        b.model.finish_gesture();
        b.model.doc.raise_object(id);
        break;
      case SelectionEdit::Remove:
        // Removal takes its own path through the board with bcx. The return leaves just the
        // lambda, past objects_changed; the view is still notified below.
        b.delete_selection(bcx);
        return;
    }
    b.objects_changed(bcx);
    bcx.notify();
  });
  cx.notify();
}

// An empty optional leaves that part of the pen as it is, so a panel button passes the one value
// it changes.
void ClassroomView::set_pen(std::optional<bool> highlighter, std::optional<std::uint32_t> rgb,
                            std::optional<float> width, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    // Runs before the new values are stored, so a gesture in progress ends with the pen it began
    // with.
    b.finish_gesture(bcx);
    PenSetting pen{b.model.pen_color, b.model.pen_width};
    // The order matters. The mode comes first since it may change both the top byte and the width;
    // the colour then keeps the new mode, and an explicit width goes last so that it wins. From a
    // pen of 3, the highlighter alone gives 16, but together with a width of 12 it gives 12.
    if (highlighter) pen = with_mode(pen, *highlighter);
    if (rgb) pen.color = with_color(pen.color, *rgb);
    if (width) pen.width = *width;
    b.model.pen_color = pen.color;
    b.model.pen_width = pen.width;
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::set_eraser_size(float size, Cx& cx) {
  cx.update(board, [size](scene::Board& b, scene::Board::Cx& bcx) {
    b.model.eraser_width = size;
    bcx.notify();
  });
  cx.notify();
}

// --- drawing

namespace {

// The pen's options open with the pen and the rectangle pen, the eraser's with the eraser.
std::optional<ClassroomPopover> options_of(Tool tool) {
  // The rectangle pen needs no case of its own because it is Tool::Pen with a flag.
  if (tool == Tool::Pen) return ClassroomPopover::PenOptions;
  if (tool == Tool::Eraser) return ClassroomPopover::EraserOptions;
  return std::nullopt;
}

gui::Div tool_button(const char* id, const char* icon, const char* label, bool active, Cx& cx,
                     Tool tool, bool rectangle = false) {
  return ui::icon_label_button(id, icon, label, active, true, cx,
                               [tool, rectangle](ClassroomView& v, gui::Window& w, Cx& vcx) {
                                 v.choose_tool(tool, rectangle, w, vcx);
                                 // The press before this click may have closed an open panel,
                                 // since the button lies outside it. Opening here again leaves the
                                 // panel shown after the click, whichever press handler ran first.
                                 if (auto options = options_of(tool)) v.open_popover(*options, vcx);
                               });
}

gui::Div column_divider() {
  return gui::div().h(px(1)).w(px(24)).flex_shrink_0().bg(ui::color(0x424D59));
}

gui::Div panel() {
  return ui::column()
      .occlude()
      .p(rems(0.5f))
      .gap(rems(0.5f))
      .rounded(rems(0.375f))
      .bg(ui::color(0x30383E))
      .items_stretch();
}

// Opens a panel on the press itself, before the click chooses the tool.
template <class W>
gui::Div opening(gui::Div button, ClassroomPopover which, W weak) {
  // The handler keeps a weak entity, so a button that is still on screen does not keep the view
  // alive.
  return std::move(button).on_mouse_down(
      gui::MouseButton::Left, [which, weak](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) { v.open_popover(which, vcx); });
      });
}

// Any press outside the panel closes it; the press goes on to what it hit.
template <class W>
gui::Div closing_outside(gui::Div panel_div, W weak) {
  // The press is not stopped here, so one press can close the panel and also start a stroke or
  // choose a tool.
  return std::move(panel_div).on_mouse_down_out(
      [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) { (void)v.close_popover(vcx); });
      });
}

}  // namespace

gui::Div tool_column(const scene::Board& b, bool student, bool imports_open, Cx& cx) {
  const scene::SceneModel& m = b.model;
  // A board with a fixed frame has nothing to pan or fit, so both buttons are left out of the
  // column.
  const bool fixed_frame = b.fixed_frame().has_value();
  const auto weak = cx.weak_entity();
  gui::Div column = ui::column()
                        .id("tool-column")
                        .occlude()
                        .max_h(gui::relative(1))
                        .overflow_hidden()
                        .p(px(4))
                        .gap(px(2))
                        .items_center()
                        .rounded(px(10))
                        .bg(ui::color(0x30383E))
                        .border(1)
                        .border_color(ui::color(0x424D59));
  column.child(tool_button("select", "pointer", "选择 / 移动 · V", m.tool == Tool::Select, cx,
                           Tool::Select));
  column.child(tool_button("box-select", "select-box", "框选 · M", m.tool == Tool::BoxSelect, cx,
                           Tool::BoxSelect));
  // Pen and rectangle pen share Tool::Pen, and m.rectangle tells them apart, so at most one of the
  // two is lit.
  column.child(opening(
      tool_button("pen", "pen", "画笔 · P", m.tool == Tool::Pen && !m.rectangle, cx, Tool::Pen),
      ClassroomPopover::PenOptions, weak));
  column.child(opening(tool_button("box-pen", "rect", "矩形框 · R",
                                   m.tool == Tool::Pen && m.rectangle, cx, Tool::Pen, true),
                       ClassroomPopover::PenOptions, weak));
  column.child(
      tool_button("eraser", "eraser", "橡皮擦 · E", m.tool == Tool::Eraser, cx, Tool::Eraser));
  column.child(tool_button("text", "text", "文字 · T", m.tool == Tool::Text, cx, Tool::Text));
  if (!fixed_frame)
    column.child(tool_button("pan", "hand", "漫游 · H", m.tool == Tool::Pan, cx, Tool::Pan));
  column.child(column_divider());
  // This platform's undo and redo keys.
  column.child(ui::icon_label_button(
      "undo", "undo", "撤销 · Ctrl+Z", false, true, cx,
      [](ClassroomView& v, gui::Window&, Cx& vcx) { v.step_history(false, vcx); }));
  column.child(ui::icon_label_button(
      "redo", "redo", "重做 · Ctrl+Shift+Z", false, true, cx,
      [](ClassroomView& v, gui::Window&, Cx& vcx) { v.step_history(true, vcx); }));
  column.child(column_divider());
  // A student's column has no button for sending materials; imports_open lights the button while
  // its panel is up.
  if (!student)
    column.child(ui::icon_label_button("add-material", "plus", "发送本机文件或网页", imports_open,
                                       true, cx, [](ClassroomView& v, gui::Window&, Cx& vcx) {
                                         // Toggled, unlike the pen and eraser panels, so a second
                                         // click on the same button can put the panel away.
                                         v.toggle_popover(ClassroomPopover::Imports, vcx);
                                       }));
  if (!fixed_frame)
    column.child(
        ui::icon_label_button("fit-board", "expand", "适应白板", false, true, cx,
                              [](ClassroomView& v, gui::Window&, Cx& vcx) { v.fit_board(vcx); }));
  // Placed by layout rather than from the board's last known height, which the first frame and
  // a resized window do not have yet: a slot of the column's reference height, centred 12 px
  // clear of both edges, its top max((H − 431) / 2, 12), shrinking to H − 24.
  return gui::div()
      .absolute()
      .top(px(0))
      .bottom(px(0))
      .right(px(22))
      .flex()
      .flex_col()
      .justify_center()
      .pt(px(12))
      .pb(px(12))
      .child(
          gui::div().h(px(kToolColumnHeight)).min_h(px(34)).flex_shrink().child(std::move(column)));
}

gui::Div pen_options(const scene::Board& b, Cx& cx) {
  const scene::SceneModel& m = b.model;
  const bool highlighter = is_highlighter(m.pen_color);
  gui::Div modes = ui::row().gap(rems(0.25f)).items_center();
  // The loop value is the highlighter flag itself: false draws the pen button and true the
  // highlighter button, and comparing it with the current mode lights exactly one.
  for (const bool mode : {false, true}) {
    modes.child(ui::toggle_button(mode ? "highlighter-mode" : "pen-mode", mode ? "荧光笔" : "画笔",
                                  mode == highlighter, cx,
                                  [mode](ClassroomView& v, gui::Window&, Cx& vcx) {
                                    v.set_pen(mode, std::nullopt, std::nullopt, vcx);
                                  })
                    .h(px(24))
                    .flex_grow()
                    .flex_shrink()
                    .flex_basis(px(0))
                    .justify_center());
  }
  gui::Div colors = ui::row().gap(rems(0.5f)).items_center();
  for (std::size_t i = 0; i < kPenColors.size(); ++i) {
    const std::uint32_t rgb = kPenColors[i];
    // Compares the low 24 bits alone, so the chosen colour stays marked in highlighter mode, where
    // the top byte is set.
    const bool selected = rgb == (m.pen_color & 0xFFFFFF);
    // The toggle state stays false because the ring marks the choice. Unselected dots have a
    // transparent border of the same width, so their content doesn't shift when the choice moves.
    colors.child(ui::toggle_button(gui::ElementId("color", i), "", false, cx,
                                   [rgb](ClassroomView& v, gui::Window&, Cx& vcx) {
                                     v.set_pen(std::nullopt, rgb, std::nullopt, vcx);
                                   })
                     .size(px(21))
                     .p(px(0))
                     .rounded_full()
                     .bg(ui::color(rgb))
                     .border(2)
                     .border_color(selected ? ui::color(0xFFFFFF) : gui::transparent_black()));
  }
  gui::Div widths = ui::row().gap(rems(0.25f)).items_center();
  for (std::size_t i = 0; i < kPenWidths.size(); ++i) {
    const float w = kPenWidths[i];
    // Exact comparison works because set_pen stores the table's own float. A width that is not in
    // the table, such as one with_mode put in, lights no button, and the px text still tells it.
    widths.child(ui::toggle_button(gui::ElementId("pen-width", i), "", w == m.pen_width, cx,
                                   [w](ClassroomView& v, gui::Window&, Cx& vcx) {
                                     v.set_pen(std::nullopt, std::nullopt, w, vcx);
                                   })
                     .size(px(26))
                     .p(px(0))
                     .flex()
                     .items_center()
                     .justify_center()
                     .child(gui::div().w(px(16)).h(px(w)).rounded_full().bg(ui::color(0xEAF2F9))));
  }
  return closing_outside(panel(), cx.weak_entity())
      .id("pen-options")
      .child(std::move(modes))
      .child(std::move(colors))
      .child(gui::div().h(px(1)).bg(ui::color(0x424D59)))
      .child(
          ui::row()
              .items_center()
              .justify_between()
              .child(ui::text("粗细", 12, 0xAFBFD0))
              .child(ui::text_string(width_text(m.pen_width), 12, 0xAFBFD0).id("pen-width-value")))
      .child(std::move(widths));
}

gui::Div eraser_options(const scene::Board& b, Cx& cx) {
  gui::Div sizes = ui::row().gap(rems(0.25f)).items_center();
  for (std::size_t i = 0; i < kEraserSizes.size(); ++i) {
    const EraserSize e = kEraserSizes[i];
    // The match is exact for the same reason as with the pen widths. The circle is drawn 4 px
    // larger than the size it stands for, so a size of 8 shows as 12.
    sizes.child(ui::toggle_button(gui::ElementId("eraser-size", i), "",
                                  e.size == b.model.eraser_width, cx,
                                  [size = e.size](ClassroomView& v, gui::Window&, Cx& vcx) {
                                    v.set_eraser_size(size, vcx);
                                  })
                    .h(px(30))
                    .padding_x(rems(0.5f))
                    .padding_y(px(0))
                    .flex()
                    .flex_row()
                    .gap(rems(0.25f))
                    .items_center()
                    .child(gui::div()
                               .size(px(e.size + 4))
                               .flex_shrink_0()
                               .rounded_full()
                               .border(1)
                               .border_color(ui::color(0xEAF2F9)))
                    .child(ui::text(e.label, 12, 0xEAF2F9)));
  }
  // The outside-press handler goes on the whole panel, so choosing a size inside it leaves the
  // panel open for another try.
  return closing_outside(panel(), cx.weak_entity())
      .id("eraser-options")
      .child(ui::text("橡皮大小", 12, 0xAFBFD0))
      .child(std::move(sizes));
}

std::optional<gui::Div> selection_bar(const scene::Board& b, Cx& cx) {
  const scene::SceneObject* object = bar_object(b);
  if (!object) return std::nullopt;
  // An object without a frame has no place to hang the bar on, so no bar is drawn.
  const auto frame = b.model.doc.frame(*object);
  if (!frame) return std::nullopt;
  // Uses the zoom, pan and viewport of this draw; the bar follows the object because it is placed
  // anew each time it is built.
  const gui::Point at = selection_bar_position(*frame, b.model.zoom, b.model.pan, b.model.viewport);
  // Ink shows a fixed word and other objects their title, which is cut at 115 px so that a long
  // one can't push the buttons out of the bar.
  const std::string label = object->as<scene::InkContent>() ? std::string("笔迹") : object->title;
  // The click handler captures the edit and not the object, so edit_selected looks the object up
  // again when the press comes.
  auto button = [&](const char* id, const char* text, SelectionEdit edit) {
    return ui::text_button(
               id, text, false, cx,
               [edit](ClassroomView& v, gui::Window&, Cx& vcx) { v.edit_selected(edit, vcx); })
        .h(px(26))
        .self_center();
  };
  return ui::row()
      .id("selection-bar")
      .occlude()
      .absolute()
      .left(px(at.x))
      .top(px(at.y))
      .h(px(32))
      .padding_x(px(8))
      .gap(px(4))
      .items_center()
      .rounded(px(8))
      .bg(ui::color(0xF4F7FB))
      .shadow({{{0, 4}, 12, 0, gui::rgba(0x0000002E)}})
      .child(ui::text_string(label, 12, 0x718195).max_w(px(115)).truncate())
      .child(button("smaller", "−", SelectionEdit::Smaller))
      .child(button("bigger", "＋", SelectionEdit::Bigger))
      .child(button("front", "置顶", SelectionEdit::Front))
      .child(ui::text_button("remove", "", false, cx,
                             [](ClassroomView& v, gui::Window&, Cx& vcx) {
                               v.edit_selected(SelectionEdit::Remove, vcx);
                             })
                 .h(px(26))
                 .padding_x(px(8))
                 .padding_y(px(0))
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(px(4))
                 .child(ui::icon("close").size(px(13)).text_color(ui::color(0x718195)))
                 .child(ui::text("移除选中对象", 12, 0x30383E)));
}

}  // namespace classroom
