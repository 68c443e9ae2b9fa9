// The second half of step 9 and steps 10-15: a box drawn with the box select tool takes the two
// strokes and the text it touches, a drag on one of them moves all three, Backspace deletes
// them and one undo brings them back; Escape and a click on empty board let a selection go.
#include "desktop/check_support/failure.hpp"
#include "desktop/classroom_ink_check/board_rules.hpp"
#include "desktop/classroom_ink_check/step_env.hpp"

namespace classroom_ink_check::steps {

namespace {

using check_support::fail;
using check_support::require;

void select_all(Env& e) {
  e.on_board(
      [](scene::Board& b, scene::Board::Cx&) { b.model.selection = b.model.doc.objects.ids(); });
}

void build_fixture(InkCheckState& s, Env& e) {
  s.ids = e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
    empty_board(b, cx);
    std::vector<scene::Id> ids = build_selection_fixture(b.model, [&] { b.finish_gesture(cx); });
    b.objects_changed(cx);
    b.model.set_tool(scene::Tool::BoxSelect);
    return ids;
  });
  e.post_drag(e.at({280, 180}), 150, 170);
}

void box_selected(InkCheckState& s, Env& e) {
  require_box_selection(e.b().model, s.ids);
  e.shot("box-select");
  s.frames_before = frames_of(e.b().model.doc, s.ids);
  // Pressed on stroke A.
  e.post_drag(e.at({350, 201}), 60, 40);
}

void moved(const InkCheckState& s, Env& e) {
  require_moved_together(e.b().model, s.ids, s.frames_before);
  e.on_board([&](scene::Board& b, scene::Board::Cx&) { e.window.focus(b.focus); });
  e.press("backspace");
}

}  // namespace

void selection_step(InkCheckState& s, int step, Env& e) {
  switch (step) {
    case 9:
      build_fixture(s, e);
      return;
    case 10:
      box_selected(s, e);
      return;
    case 11:
      moved(s, e);
      return;
    case 12:
      require_objects(e.b().model.doc, 1, "Backspace deletes the selection, and only it");
      e.on_board([](scene::Board& b, scene::Board::Cx& cx) { b.undo_redo(false, cx); });
      return;
    case 13:
      require_objects(e.b().model.doc, 4, "one undo brings the selection back");
      select_all(e);
      e.press("escape");
      return;
    case 14:
      require_objects(e.b().model.doc, 4, "one undo brings the selection back");
      require(e.b().model.selection.empty(), "Esc lets the selection go");
      select_all(e);
      e.post_drag(e.at({600, 120}), 0, 0);
      return;
    case 15:
      require(e.b().model.selection.empty(), "a click elsewhere lets the selection go");
      e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
        empty_board(b, cx);
        b.model.set_tool(scene::Tool::Select);
      });
      return;
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_ink_check::steps
