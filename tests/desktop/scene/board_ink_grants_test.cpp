// The shared ink grants on a board driven through its window: what a withdrawn grant takes back
// from a pen stroke, a drag of two strokes and an eraser pass.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

// Two shared strokes, lines across (100..300, 200) and (100..300, 400), both granted.
struct Shared {
  // Chosen before the constructor body runs, so the tests can go on naming the strokes once the
  // board holds them.
  Id a = Id::new_v4(), b = Id::new_v4();
  explicit Shared(BoardFixture& f) {
    f.with([&](Board& board, Board::Cx& cx) {
      std::vector<SceneObject> objects;
      // These are the tops of the frames. The line runs 10 below the top, which puts the strokes
      // at 200 and 400 on the board.
      for (const auto& [id, y] : {std::pair{a, 190.0f}, std::pair{b, 390.0f}}) {
        SceneObject o;
        o.id = id;
        o.title = "共享笔迹";
        o.content = InkContent{make_points({{0, 10}, {200, 10}}), {200, 20}, 0xDF8A72, 4};
        o.frame = make_rect(100, y, 200, 20);
        objects.push_back(o);
      }
      board.apply_shared_ink(objects, {}, cx);
      // Shared ink that is not listed here is locked, and the tests could then neither drag nor
      // erase it.
      board.set_ink_edit_grants(true, {a, b}, cx);
    });
    f.settle();
  }
};

TEST(BoardInkGrants, WritingWithdrawnMidStrokeWritesNothing) {
  BoardFixture f;
  // No stroke is listed, as starting a new one needs only the general permission to write.
  f.with([](Board& b, Board::Cx& cx) { b.set_ink_edit_grants(true, {}, cx); });
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().mouse_down({300, 600});
  f.d().mouse_move({400, 600}, gui::MouseButton::Left);
  ASSERT_TRUE(std::holds_alternative<gesture::Ink>(f.b().model.gesture));
  // Withdrawn while the button is down, so the gesture has to end here; the move and release that
  // follow must find nothing to finish.
  f.with([](Board& b, Board::Cx& cx) { b.set_ink_edit_grants(false, {}, cx); });
  f.d().mouse_move({500, 600}, gui::MouseButton::Left);
  f.d().mouse_up({500, 600});
  EXPECT_TRUE(f.b().model.doc.objects.empty());
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
}

TEST(BoardInkGrants, ADragOfTwoStrokesGoesBackWhenOneIsWithdrawn) {
  BoardFixture f;
  Shared s(f);
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("m");
  // The box from (50, 150) to (350, 450) encloses both strokes.
  f.d().drag({50, 150}, {350, 450});
  ASSERT_EQ(f.b().model.selection.size(), 2u);
  // This point lies between the two strokes, so the press takes hold of the selection as a whole
  // rather than of one line.
  f.d().mouse_down({200, 300});
  f.d().mouse_move({260, 360}, gui::MouseButton::Left);
  ASSERT_TRUE(std::holds_alternative<gesture::MoveSet>(f.b().model.gesture));
  // Makes sure that the drag has really moved the stroke; otherwise finding it back at its old
  // place would prove nothing.
  ASSERT_NE(f.b().model.doc.get(s.b)->frame.position.y, 390);
  // A call that changes nothing for them keeps the drag and the selection.
  f.with([&](Board& b, Board::Cx& cx) { b.set_ink_edit_grants(true, {s.a, s.b}, cx); });
  EXPECT_TRUE(std::holds_alternative<gesture::MoveSet>(f.b().model.gesture));
  EXPECT_EQ(f.b().model.selection.size(), 2u);
  // Losing one stroke ends the drag for both, and both return to where they began. Only the one
  // still granted stays selected.
  f.with([&](Board& b, Board::Cx& cx) { b.set_ink_edit_grants(true, {s.a}, cx); });
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  EXPECT_EQ(f.b().model.doc.get(s.a)->frame, make_rect(100, 190, 200, 20));
  EXPECT_EQ(f.b().model.doc.get(s.b)->frame, make_rect(100, 390, 200, 20));
  EXPECT_EQ(f.b().model.selection, std::vector<Id>{s.a});
  // The release arrives after the gesture has ended, so it must not move anything.
  f.d().mouse_up({260, 360});
  EXPECT_EQ(f.b().model.doc.get(s.a)->frame, make_rect(100, 190, 200, 20));
}

TEST(BoardInkGrants, AnEraserPassDropsAStrokeThatBecameLocked) {
  BoardFixture f;
  Shared s(f);
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("e");
  // The pass goes straight down x = 200 and crosses the strokes at 200 and 400.
  f.d().mouse_down({200, 150});
  f.d().mouse_move({200, 300}, gui::MouseButton::Left);
  f.d().mouse_move({200, 450}, gui::MouseButton::Left);
  const auto* erase = std::get_if<gesture::Erase>(&f.b().model.gesture);
  ASSERT_TRUE(erase);
  ASSERT_TRUE(erase->pass.hits.contains(s.a) && erase->pass.hits.contains(s.b));
  f.with([&](Board& b, Board::Cx& cx) { b.set_ink_edit_grants(true, {s.a}, cx); });
  // Fetched again because the call may have replaced the gesture, which would leave the earlier
  // pointer dangling.
  erase = std::get_if<gesture::Erase>(&f.b().model.gesture);
  ASSERT_TRUE(erase);  // writing is still allowed: the pass goes on
  EXPECT_TRUE(erase->pass.hits.contains(s.a));
  EXPECT_FALSE(erase->pass.hits.contains(s.b));
  f.d().mouse_up({200, 450});
  f.settle();
  // The dropped stroke keeps its two points, while the other is replaced by pieces under new ids,
  // so its own id is no longer found.
  const SceneObject* kept = f.b().model.doc.get(s.b);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->as<InkContent>()->points->size(), 2u);
  EXPECT_FALSE(f.b().model.doc.get(s.a));  // cut in two pieces
}

}  // namespace
}  // namespace scene
