// Undo in a class takes back the user's own acts in the order they were made, from the history
// that holds each (strokes from the ink history, moves from the layout history), whatever is
// selected at the time; redo brings them back newest undone first.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

Id new_id() {
  return Id::new_v4();
}

class UndoOrder : public ::testing::Test {
 protected:
  // A class's board on which the teacher may move the shared objects.
  void share(Board& b, std::initializer_list<Id> ids) {
    auto& locks = BoardProbe::locks(b);
    locks.board_write = 1;
    locks.may_edit_shared = true;
    for (const Id& id : ids) locks.shared_ids.insert(id);
  }
  static void stroke(Board& b, Board::Cx& cx, float x, float y, std::optional<Id> on) {
    b.model.tool = Tool::Pen;
    b.pointer_down(x, y, on, cx);
    b.pointer_move(x + 40, y + 40, true, cx);
    b.pointer_move(x + 80, y + 20, true, cx);
    b.pointer_up(x + 80, y + 20, cx);
  }
  static void drag(Board& b, Board::Cx& cx, float x, float y, const Id& id, float dx) {
    b.model.tool = Tool::Select;
    b.pointer_down(x, y, id, cx);
    b.pointer_move(x + dx, y + dx / 2, true, cx);
    b.pointer_up(x + dx, y + dx / 2, cx);
  }
  // One undo (or redo) and where it went: "ink", "layout", "ink redo", "layout redo" or "local".
  std::string step(bool redo) {
    const std::size_t ink = f.h().ink_undo.size(), layout = f.h().layout_undo.size();
    f.with([&](Board& b, Board::Cx& cx) { b.undo_redo(redo, cx); });
    f.app.run_until_parked();
    std::string route = "local";
    if (f.h().ink_undo.size() > ink) route = "ink";
    if (f.h().layout_undo.size() > layout) route = "layout";
    return redo ? route + " redo" : route;
  }
  BoardFixture f;
};

TEST_F(UndoOrder, AStrokeOnASelectedPdfIsUndoneFirstThenTheMoveBeforeIt) {
  f.with([&](Board& b, Board::Cx& cx) {
    const Id picture = b.insert_object(ImageContent{new_id()}, "图", 200, 150, Vec2{40, 40}, cx);
    const auto sizes = std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{600, 800}});
    const Id pdf =
        b.insert_object(PdfContent{sizes, new_id(), 0}, "讲义.pdf", 300, 400, Vec2{400, 40}, cx);
    share(b, {picture, pdf});
    drag(b, cx, 100, 100, picture, 60);
    // A press on the PDF that moves nothing is no act; the stroke on it is one.
    drag(b, cx, 500, 200, pdf, 0);
    ASSERT_EQ(b.model.picked, pdf);
    stroke(b, cx, 480, 220, pdf);
    ASSERT_EQ(b.model.picked, pdf);
  });
  EXPECT_EQ(step(false), "ink");
  EXPECT_EQ(step(false), "layout");
  EXPECT_EQ(step(true), "layout redo");
  EXPECT_EQ(step(true), "ink redo");
}

TEST_F(UndoOrder, ANewActEndsTheRedoesAndIsTheNextUndo) {
  f.with([&](Board& b, Board::Cx& cx) {
    const Id picture = b.insert_object(ImageContent{new_id()}, "图", 200, 150, Vec2{40, 40}, cx);
    share(b, {picture});
    stroke(b, cx, 600, 500, std::nullopt);
    drag(b, cx, 100, 100, picture, 50);
  });
  EXPECT_EQ(step(false), "layout");
  EXPECT_EQ(step(false), "ink");
  EXPECT_EQ(step(true), "ink redo");
  f.with([&](Board& b, Board::Cx& cx) { stroke(b, cx, 700, 500, std::nullopt); });
  EXPECT_EQ(step(false), "ink");  // the new stroke
  EXPECT_EQ(step(false), "ink");  // the stroke redone before it
}

// The history's answer decides where the act goes: one it could not take yet is the next press's
// again, one it holds no step of is forgotten, for undo and redo alike.
TEST_F(UndoOrder, AnActTheHistoryCouldNotTakeYetStaysNextAndAGoneOneIsForgotten) {
  f.with([&](Board& b, Board::Cx& cx) {
    const Id picture = b.insert_object(ImageContent{new_id()}, "图", 200, 150, Vec2{40, 40}, cx);
    share(b, {picture});
    stroke(b, cx, 600, 500, std::nullopt);
    drag(b, cx, 100, 100, picture, 50);
  });
  const auto answer = [&](bool redo, input::StepAnswer a) {
    f.with([&](Board& b, Board::Cx&) { b.history_answered(redo, a); });
  };
  EXPECT_EQ(step(false), "layout");
  answer(false, input::StepAnswer::NotYet);
  EXPECT_EQ(step(false), "layout");  // the move again, not the stroke before it
  answer(false, input::StepAnswer::Taken);
  EXPECT_EQ(step(false), "ink");
  answer(false, input::StepAnswer::Taken);
  EXPECT_EQ(step(true), "ink redo");
  answer(true, input::StepAnswer::NotYet);
  EXPECT_EQ(step(true), "ink redo");
  answer(true, input::StepAnswer::Gone);
  EXPECT_EQ(step(true), "layout redo");  // the forgotten stroke is no redo's any more
  answer(true, input::StepAnswer::Taken);
  EXPECT_EQ(step(false), "layout");
}

// Outside a class the document's own history keeps every act, as before.
TEST_F(UndoOrder, OutsideAClassUndoStaysLocal) {
  f.with([&](Board& b, Board::Cx& cx) {
    const Id picture = b.insert_object(ImageContent{new_id()}, "图", 200, 150, Vec2{40, 40}, cx);
    BoardProbe::locks(b).shared_ids.insert(picture);
    BoardProbe::locks(b).may_edit_shared = true;
    stroke(b, cx, 600, 500, std::nullopt);
  });
  EXPECT_EQ(step(false), "local");
}

}  // namespace
}  // namespace scene
