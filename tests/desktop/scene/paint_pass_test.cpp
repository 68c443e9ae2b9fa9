// The paint pass: the parts of a rectangle left by occluders, the ink group drawn at its last
// object, the picked object's marks and the picture placeholders, checked in painted pixels.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "desktop/scene/visible_rects.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using testing::close_to;

gui::Bounds box(float x, float y, float w, float h) {
  return {{x, y}, {w, h}};
}

// Coordinates are compared exactly and by position, so a test that uses this also fixes the order
// of the pieces. The size check is an ASSERT, which returns from this helper on a mismatch, so the
// loop can't index past the shorter list.
void expect_rects(const std::vector<gui::Bounds>& got, const std::vector<gui::Bounds>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].origin.x, want[i].origin.x) << i;
    EXPECT_EQ(got[i].origin.y, want[i].origin.y) << i;
    EXPECT_EQ(got[i].size.width, want[i].size.width) << i;
    EXPECT_EQ(got[i].size.height, want[i].size.height) << i;
  }
}

// The pieces above and below take the full width, and those at the sides are just as high as the
// hole, so no two overlap: 2500 + 2500 + 1250 + 1250 = 7500, the 10000 of the rectangle less the
// 2500 of the occluder.
TEST(VisibleRects, AnOccluderInTheMiddleLeavesFourPiecesInOrder) {
  expect_rects(visible_rects(box(0, 0, 100, 100), {box(25, 25, 50, 50)}),
               {box(0, 0, 100, 25), box(0, 75, 100, 25), box(0, 25, 25, 50), box(75, 25, 25, 50)});
}

TEST(VisibleRects, TouchingOrMissingOccludersLeaveTheRectangleEvenWhenEmpty) {
  // The first occluder shares just the edge x = 100, and the second ends at y = -20 + 20 = 0, so
  // neither covers any area.
  expect_rects(visible_rects(box(0, 0, 100, 100), {box(100, 0, 50, 50), box(0, -20, 10, 20)}),
               {box(0, 0, 100, 100)});
  expect_rects(visible_rects(box(10, 10, 0, 0), {box(50, 50, 10, 10)}), {box(10, 10, 0, 0)});
  EXPECT_TRUE(visible_rects(box(10, 10, 20, 20), {box(0, 0, 100, 100)}).empty());
}

TEST(VisibleRects, SecondOccluderCutsThePiecesOfTheFirst) {
  // The first occluder leaves the right half, 50..100 by 0..100; the second takes the upper half
  // of that.
  const auto parts = visible_rects(box(0, 0, 100, 100), {box(0, 0, 50, 100), box(50, 0, 50, 50)});
  expect_rects(parts, {box(50, 50, 50, 50)});
}

constexpr std::uint32_t kPen = 0x00204080;

struct PaintPass : ::testing::Test {
  BoardFixture f;
  // The points lie 10 below the top of a 200 × 20 object, so a stroke at {100, 190} is painted
  // around y = 200, from x = 100 to 300.
  Id stroke(Vec2 at, std::uint32_t color = kPen) {
    return f.with([&](Board& b, Board::Cx& cx) {
      return b.insert_object(InkContent{make_points({{0, 10}, {200, 10}}), {200, 20}, color, 10},
                             "笔", 200, 20, at, cx);
    });
  }
  Id picture(Vec2 at, bool shared) {
    return f.with([&](Board& b, Board::Cx& cx) {
      const Id id = b.insert_object(ImageContent{Id::new_v4()}, "图", 300, 200, at, cx);
      if (shared) BoardProbe::locks(b).shared_ids.insert(id);
      return id;
    });
  }
  // Draws at once, because at() reads the last painted frame: a change made to the board shows in
  // the pixels after the next pick().
  void pick(std::optional<Id> id, Tool tool = Tool::Select) {
    f.with([&](Board& b, Board::Cx& cx) {
      b.model.picked = id;
      b.model.tool = tool;
      cx.notify();
    });
    f.d().draw();
  }
  gui::Color at(Vec2 p) { return f.d().pixel(f.on_screen(p)); }
};

TEST_F(PaintPass, AnInkGroupIsDrawnAtItsLastObjectAbovePicturesBetween) {
  stroke({100, 190});              // under the picture in drawing order
  picture({50, 100}, false);       // a local picture without an image: dark
  stroke({100, 390}, 0x00E02010);  // the group's last object
  pick(std::nullopt);
  // On the first stroke and inside the picture's 50..350 by 100..300, so the pen colour here means
  // the ink was painted after a picture inserted later than it.
  EXPECT_TRUE(close_to(at({200, 200}), kPen, 30));
  EXPECT_TRUE(close_to(at({300, 250}), 0x24282D));
  EXPECT_TRUE(close_to(at({200, 400}), 0xE02010, 30));
}

TEST_F(PaintPass, PicturePlaceholdersDarkLocallyAndLoadingWhenShared) {
  picture({50, 50}, false);
  picture({500, 50}, true);
  pick(std::nullopt);
  EXPECT_TRUE(close_to(at({200, 150}), 0x24282D));
  EXPECT_TRUE(close_to(at({750, 200}), 0x34413A));
}

TEST_F(PaintPass, ThePickedInkShowsItsOutlineAndHandlesUnlessLocked) {
  const Id id = stroke({100, 190});
  pick(id);
  // The outline 2 px around the object, the handles on its corners and edge middles.
  EXPECT_TRUE(close_to(at({150, 190.5f}), 0x87B8DD, 20));
  EXPECT_TRUE(close_to(at({100, 190}), 0xF4F8FC, 8));      // top-left handle's middle
  EXPECT_TRUE(close_to(at({300, 200}), 0xF4F8FC, 8));      // right edge middle
  EXPECT_TRUE(close_to(at({203.5f, 190}), 0x4D7396, 30));  // a handle's border
  pick(id, Tool::Pen);                                     // outline only
  EXPECT_TRUE(close_to(at({150, 190.5f}), 0x87B8DD, 20));
  EXPECT_FALSE(close_to(at({100, 190}), 0xF4F8FC, 8));
  // The lock alone paints nothing; the next pick() draws it and also sets the tool back to Select,
  // so the missing handles are then due to the lock and not to the pen.
  f.with([&](Board& b, Board::Cx&) { BoardProbe::locks(b).shared_ink_ids = {id}; });
  pick(id);  // locked: outline only
  EXPECT_TRUE(close_to(at({150, 190.5f}), 0x87B8DD, 20));
  EXPECT_FALSE(close_to(at({100, 190}), 0xF4F8FC, 8));
}

TEST_F(PaintPass, APickedPictureHasNoMarks) {
  const Id id = picture({50, 50}, false);
  pick(id);
  // Half a pixel inside the left and the top edge of the frame, where an outline would replace the
  // placeholder's dark colour.
  EXPECT_TRUE(close_to(at({50.5f, 150}), 0x24282D));
  EXPECT_TRUE(close_to(at({200, 50.5f}), 0x24282D));
}

}  // namespace
}  // namespace scene
