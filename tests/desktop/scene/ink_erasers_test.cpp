// Live erasers of other participants: what a new list keeps, extends, starts again or drops, and
// which strokes a live eraser may cut.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

// Both strokes run from x 100 to 300, the first at y 200 (190 + 10) and the second at y 300.
struct Erasers : ::testing::Test {
  BoardFixture f;
  Id stroke, other;
  void SetUp() override {
    f.with([&](Board& b, Board::Cx& cx) {
      stroke = b.insert_object(InkContent{make_points({{0, 10}, {200, 10}}), {200, 20}, 0, 10},
                               "笔", 200, 20, Vec2{100, 190}, cx);
      other = b.insert_object(InkContent{make_points({{0, 10}, {200, 10}}), {200, 20}, 0, 10}, "笔",
                              200, 20, Vec2{100, 290}, cx);
    });
  }
  // A vertical path at x crossing both strokes, n points.
  LiveEraser eraser(Id key, int n, float x = 200, IdSet erasable = {}) {
    // An empty set stands for both strokes here, so this helper cannot build an eraser that may
    // cut nothing.
    LiveEraser e{key, {}, 8, 0, erasable.empty() ? IdSet{stroke, other} : erasable};
    // Points run down from y 150 in steps of 20: ten reach 330 and cross both strokes, four reach
    // 210 and cross only the first. A point depends only on its index, so a longer path begins
    // with exactly the points of a shorter one.
    for (int i = 0; i < n; ++i) e.points.push_back({x, 150.0f + 20.0f * float(i)});
    return e;
  }
  // The held records are updated in place; the result says whether anything changed that needs a
  // redraw.
  bool apply(std::vector<live::LiveEraserRecord>& held, const std::vector<LiveEraser>& list) {
    return live::update_live_erasers(held, list, f.b().model.doc);
  }
  // No value from visible_pieces means that the stroke is whole. The id must name an ink object
  // still in the document, as the result of the lookup is used unchecked.
  bool cuts(const live::LiveEraserRecord& r, const Id& id) {
    const auto* ink = f.b().model.doc.get(id)->as<InkContent>();
    return r.preview.visible_pieces(id, *ink->points).has_value();
  }
};

TEST_F(Erasers, TheSameListTwiceChangesNothing) {
  std::vector<live::LiveEraserRecord> held;
  const std::vector<LiveEraser> list{eraser(Id::new_v4(), 10)};
  EXPECT_TRUE(apply(held, list));
  // The preview's id marks one erasing pass: if it stays the same, the path was kept or extended,
  // and a new one means that it was started again.
  const Id pass = held.at(0).preview.id;
  EXPECT_FALSE(apply(held, list));
  EXPECT_EQ(held.at(0).preview.id, pass);
  EXPECT_TRUE(cuts(held.at(0), stroke));
}

TEST_F(Erasers, AGrowingPathIsExtendedNotReplayed) {
  std::vector<live::LiveEraserRecord> held;
  const Id key = Id::new_v4();
  apply(held, {eraser(key, 10)});
  const Id pass = held.at(0).preview.id;
  // The first ten points match the held ones, so only the four new ones are added and the pass
  // goes on.
  EXPECT_TRUE(apply(held, {eraser(key, 14)}));
  EXPECT_EQ(held.at(0).preview.id, pass);
  EXPECT_EQ(held.at(0).preview.points.size(), 14u);
}

TEST_F(Erasers, APathThatNoLongerStartsWithTheHeldPointsStartsAgain) {
  std::vector<live::LiveEraserRecord> held;
  const Id key = Id::new_v4();
  apply(held, {eraser(key, 10)});
  Id pass = held.at(0).preview.id;
  EXPECT_TRUE(apply(held, {eraser(key, 6)}));  // shorter
  EXPECT_NE(held.at(0).preview.id, pass);
  EXPECT_EQ(held.at(0).preview.points.size(), 6u);
  pass = held.at(0).preview.id;
  // Eight points are more than the six held, so by length alone this would pass for growth; the
  // shifted third point is what forces a new pass.
  LiveEraser moved = eraser(key, 8);
  moved.points[2].x += 0.5f;  // one point differs
  EXPECT_TRUE(apply(held, {moved}));
  EXPECT_NE(held.at(0).preview.id, pass);
}

TEST_F(Erasers, DroppingOneOfTwoRedrawsAndItsStrokeIsWholeAgain) {
  std::vector<live::LiveEraserRecord> held;
  const Id a = Id::new_v4(), b = Id::new_v4();
  apply(held, {eraser(a, 3, 200, {stroke}), eraser(b, 9, 150, {other})});
  ASSERT_EQ(held.size(), 2u);
  // The remaining eraser is rebuilt exactly as before, so the true result can only come from the
  // one that was dropped.
  EXPECT_TRUE(apply(held, {eraser(b, 9, 150, {other})}));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].key, b);
  // This path also crosses y 200 on its way to 310, so it is the erasable set, not the distance,
  // that leaves the first stroke whole.
  EXPECT_FALSE(cuts(held[0], stroke));
  EXPECT_TRUE(cuts(held[0], other));
}

TEST_F(Erasers, AStrokeOutsideTheErasableIdsIsNeverCut) {
  std::vector<live::LiveEraserRecord> held;
  apply(held, {eraser(Id::new_v4(), 10, 200, {other})});
  EXPECT_FALSE(cuts(held.at(0), stroke));
  EXPECT_TRUE(cuts(held.at(0), other));
}

TEST_F(Erasers, OnlyTheStateFlagChangingRedraws) {
  std::vector<live::LiveEraserRecord> held;
  LiveEraser e = eraser(Id::new_v4(), 4);
  apply(held, {e});
  e.state = 1;
  EXPECT_TRUE(apply(held, {e}));
  EXPECT_EQ(held.at(0).state, 1);
  // The new state was stored with the record, so sending it again is no change.
  EXPECT_FALSE(apply(held, {e}));
}

TEST_F(Erasers, TheBoardRedrawsOnlyWhenTheListChanged) {
  const std::vector<LiveEraser> list{eraser(Id::new_v4(), 10)};
  f.d().draw();
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_erasers(b, list, cx); });
  f.d().draw();
  // Counted after the first list has been painted, so a later frame must come from a later call.
  const std::uint64_t frames = f.b().counts().frames;
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_erasers(b, list, cx); });
  // Running until idle gives a wrongly requested frame the chance to appear before the count is
  // compared.
  f.app.run_until_idle();
  EXPECT_EQ(f.b().counts().frames, frames);
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_erasers(b, {eraser(list[0].key, 11)}, cx); });
  f.app.run_until_idle();
  EXPECT_GT(f.b().counts().frames, frames);
}

TEST_F(Erasers, AnEndedEraserIsFinishedOnceEverythingItTouchedIsGone) {
  const Id cutting = Id::new_v4(), missing = Id::new_v4(), still = Id::new_v4();
  LiveEraser ended = eraser(cutting, 10);
  ended.state = 1;
  // At x 900 the path is far right of the strokes, which end at 300. It has ended and touched
  // nothing, so it counts as finished at once.
  LiveEraser touched_nothing = eraser(missing, 3, 900);
  touched_nothing.state = 1;
  const std::vector<LiveEraser> list{ended, touched_nothing, eraser(still, 10)};
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_erasers(b, list, cx); });
  EXPECT_EQ(f.b().live().finished_erasers(f.b()), std::vector<Id>{missing})
      << "both strokes are still there; the going eraser has not ended";
  f.with([&](Board& b, Board::Cx& cx) { b.delete_object(stroke, cx); });
  // One of the two strokes it cut is gone, but the other still holds the ended eraser back.
  EXPECT_EQ(f.b().live().finished_erasers(f.b()), std::vector<Id>{missing});
  f.with([&](Board& b, Board::Cx& cx) { b.delete_object(other, cx); });
  // The ids come in the order of the list, not in the order in which they finished. The third
  // eraser is left out although its strokes are gone too, because its state is still 0.
  EXPECT_EQ(f.b().live().finished_erasers(f.b()), (std::vector<Id>{cutting, missing}));
}

}  // namespace
}  // namespace scene
