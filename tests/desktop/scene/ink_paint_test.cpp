// Ink objects painted as cached meshes on a real board: what the caches keep across pans, zooms,
// recolours and replaced points, and what reaches the screen.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using testing::close_to;
using testing::kBoardColor;

constexpr std::uint32_t kPen = 0x00204080;

// Edits an object in place, as a shared board's update would, without history.
InkContent& ink_of(Board& b, const Id& id) {
  return *b.model.doc.objects.at_mut(*b.model.doc.objects.index_of(id)).as<InkContent>();
}

// A horizontal stroke across (100..300, 200) on the board, 10 units wide.
Id add_stroke(BoardFixture& f, std::uint32_t color = kPen) {
  return f.with([&](Board& b, Board::Cx& cx) {
    return b.insert_object(InkContent{make_points({{0, 10}, {200, 10}}), {200, 20}, color, 10},
                           "笔", 200, 20, Vec2{100, 190}, cx);
  });
}

TEST(InkPaint, AStrokeReachesTheScreenAndIsCounted) {
  BoardFixture f;
  add_stroke(f);
  f.d().draw();
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 215})), kBoardColor));
  EXPECT_GT(f.b().ink_cache().painted, 0u);
  EXPECT_EQ(f.b().ink_cache().meshes.size(), 1u);
}

TEST(InkPaint, PanningRebuildsThePathButTessellatesOnce) {
  BoardFixture f;
  add_stroke(f);
  f.d().draw();
  const std::uint64_t made = f.b().ink_cache().tessellated;
  EXPECT_EQ(made, 1u);
  for (int i = 0; i < 5; ++i) {
    f.with([](Board& b, Board::Cx& cx) {
      b.model.pan.x += 1;
      cx.notify();
    });
    f.d().draw();
  }
  EXPECT_EQ(f.b().ink_cache().tessellated, made);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
}

TEST(InkPaint, ZoomOutKeepsTheFinerMeshAndZoomInMakesANewOne) {
  BoardFixture f;
  add_stroke(f);
  f.with([](Board& b, Board::Cx& cx) {
    b.model.zoom = 1.5f;  // level 2 at scale factor 1
    cx.notify();
  });
  f.d().draw();
  ASSERT_EQ(f.b().ink_cache().tessellated, 1u);
  const Id id = f.b().ink_cache().tessellations.begin()->first;
  const float window_scale = f.b().ink_cache().meshes.at(id).view.window_scale;
  EXPECT_EQ(f.b().ink_cache().tessellations.at(id).tessellation->level_of_detail,
            ink_mesh::level_of_detail(1.5f * window_scale));
  f.with([](Board& b, Board::Cx& cx) {
    b.model.zoom = 0.75f;
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.b().ink_cache().tessellated, 1u);
  f.with([](Board& b, Board::Cx& cx) {
    b.model.zoom = 3.5f;
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.b().ink_cache().tessellated, 2u);
}

TEST(InkPaint, RecolouringRepaintsWithoutRebuilding) {
  BoardFixture f;
  const Id id = add_stroke(f);
  f.d().draw();
  f.with([&](Board& b, Board::Cx& cx) {
    ink_of(b, id).color = 0x00E02010;
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.b().ink_cache().tessellated, 1u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), 0xE02010, 30));
}

TEST(InkPaint, ReplacedPointsOfTheSameLengthNeverShowStaleInk) {
  BoardFixture f;
  const Id id = add_stroke(f);
  f.d().draw();
  ASSERT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
  f.with([&](Board& b, Board::Cx& cx) {
    // Same length, same view, same width. The object lets go of the old list before the new one
    // is made, so only the caches' hold on it keeps its storage from going to the new list.
    InkContent& ink = ink_of(b, id);
    ink.points.reset();
    ink.points = make_points({{0, 0}, {200, 0}});
    cx.notify();
  });
  f.d().draw();
  EXPECT_NE(f.b().ink_cache().meshes.at(id).points.get(), nullptr);
  EXPECT_EQ(f.b().ink_cache().tessellated, 2u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kBoardColor, 30));
  const gui::Color top = f.d().pixel(f.on_screen({150, 192}));
  EXPECT_TRUE(close_to(top, kPen, 30)) << int(top.r) << "," << int(top.g) << "," << int(top.b);
}

TEST(InkPaint, TopByteIsTheAlpha) {
  BoardFixture f;
  add_stroke(f, 0x80000000);  // black at alpha 128 over the board colour
  f.d().draw();
  const gui::Color c = f.d().pixel(f.on_screen({200, 200}));
  EXPECT_NEAR(c.r, 0x24 / 2, 3);
  EXPECT_NEAR(c.b, 0x2D / 2, 3);
}

TEST(InkPaint, DeletedObjectsLeaveTheCaches) {
  BoardFixture f;
  const Id id = add_stroke(f);
  f.d().draw();
  ASSERT_EQ(f.b().ink_cache().meshes.size(), 1u);
  f.with([&](Board& b, Board::Cx& cx) { b.delete_object(id, cx); });
  f.d().draw();
  EXPECT_TRUE(f.b().ink_cache().meshes.empty());
  EXPECT_TRUE(f.b().ink_cache().tessellations.empty());
}

TEST(InkPaint, BrokenStrokesPaintNothingAndCacheNothing) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(
        InkContent{
            make_points({{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 5}}), {10, 10}, 0, 2},
        "笔", 100, 100, Vec2{100, 100}, cx);
    b.insert_object(InkContent{make_points({{0, 0}, {10, 10}}), {10, 10}, 0, 0}, "笔", 100, 100,
                    Vec2{300, 100}, cx);
  });
  f.d().draw();
  EXPECT_TRUE(f.b().ink_cache().meshes.empty());
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({350, 150})), kBoardColor));
}

}  // namespace
}  // namespace scene
