// Ink tiles on a real board: settling, the tiles in flight, selection and erasers taking strokes
// out of the tiles, eviction, the outline switch and tiles coming back to a board that has gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "board_fixture.hpp"
#include "desktop/scene/ink_tile_plan.hpp"

namespace scene {
namespace {

using namespace std::chrono_literals;
using testing::BoardFixture;
using testing::close_to;
using testing::kBoardColor;

constexpr std::uint32_t kPen = 0x00204080;

Id add_ink(BoardFixture& f, std::vector<Vec2> points, Vec2 at, Vec2 size,
           std::uint32_t color = kPen, float width = 10) {
  return f.with([&](Board& b, Board::Cx& cx) {
    return b.insert_object(InkContent{make_points(std::move(points)), size, color, width}, "笔",
                           size.x, size.y, at, cx);
  });
}

// A horizontal stroke across (100..300, 200) on the board.
Id add_stroke(BoardFixture& f, float y = 190, std::uint32_t color = kPen) {
  return add_ink(f, {{0, 10}, {200, 10}}, {100, y}, {200, 20}, color);
}

void redraw(BoardFixture& f) {
  f.with([](Board&, Board::Cx& cx) { cx.notify(); });
  f.d().draw();
}

// Plans the free group now, inside one update: nothing can come back before the caller looks.
ink_tiles::InkPlan plan_now(BoardFixture& f) {
  ink_tiles::InkPlan out;
  (void)f.app.update_window(f.handle, [&](gui::Window& w, gui::App& a) {
    (void)f.board.update(a, [&](Board& b, Board::Cx& cx) {
      out = ink_tiles::paint(b, {}, b.visible_objects(), b.bounds, w, cx);
    });
  });
  return out;
}

// Ages the free group's ink as if it had not changed for d, without running the clock (which
// would wake the board and let it draw and schedule on its own).
void age_ink(BoardFixture& f, gui::Duration d) {
  f.with([&](Board& b, Board::Cx&) { b.ink_settle.at({}).changed_at -= d; });
}

// Lets the group settle and every visible tile come back.
void settle_tiles(BoardFixture& f) {
  f.d().draw();
  f.d().advance(120ms);
  for (int i = 0; i < 8; ++i) {
    redraw(f);
    f.app.run_until_idle();
  }
  redraw(f);
}

TEST(InkTilePlan, AGroupIsMeshesUntilSettledThenTiles) {
  BoardFixture f;
  const Id id = add_stroke(f);
  f.d().draw();
  EXPECT_EQ(f.b().ink_fallback_paints, 1u);
  EXPECT_EQ(f.b().ink_tile_paints, 0u);
  EXPECT_TRUE(f.b().ink_tiles_pending.empty());
  // 119 ms of the same ink: still changing, nothing scheduled.
  age_ink(f, 119ms);
  EXPECT_FALSE(plan_now(f).tiles);
  EXPECT_TRUE(f.b().ink_tiles_pending.empty());
  age_ink(f, 1ms);
  const ink_tiles::InkPlan plan = plan_now(f);
  EXPECT_FALSE(plan.tiles);
  EXPECT_EQ(plan.tiled, std::vector<std::size_t>{0});
  EXPECT_EQ(f.b().ink_tiles_pending.size(), 1u);
  f.app.run_until_idle();
  redraw(f);
  EXPECT_EQ(f.b().ink_tile_paints, 1u);
  EXPECT_EQ(f.b().ink_fallback_paints, 0u);
  EXPECT_TRUE(f.b().ink_tiled_ids.contains(id));
  EXPECT_EQ(f.b().ink_tiles.size(), 1u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 215})), kBoardColor));
}

TEST(InkTilePlan, AtMostFourTilesInFlightInRowOrder) {
  BoardFixture f;  // 1300 × 900 at scale 1: three columns, two rows of tiles
  add_ink(f, {{0, 0}, {1200, 0}, {1200, 800}, {0, 800}}, {20, 20}, {1200, 800});
  EXPECT_FALSE(plan_now(f).tiles);
  age_ink(f, 120ms);
  EXPECT_FALSE(plan_now(f).tiles);
  std::vector<std::pair<int, int>> cells;
  for (const auto& key : f.b().ink_tiles_pending) cells.emplace_back(key.row, key.column);
  std::ranges::sort(cells);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}}));
  // Asking again while they render schedules nothing more.
  EXPECT_FALSE(plan_now(f).tiles);
  EXPECT_EQ(f.b().ink_tiles_pending.size(), 4u);
  // The rest follow as results come back.
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_tiles.size(), 6u);
  EXPECT_EQ(f.b().ink_tile_paints, 1u);
  EXPECT_EQ(f.b().ink_tiles_rendered, 6u);
}

TEST(InkTilePlan, PanningByAFractionReusesEveryTile) {
  BoardFixture f;
  add_stroke(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_tile_paints, 1u);
  const std::uint64_t rendered = f.b().ink_tiles_rendered;
  f.with([](Board& b, Board::Cx& cx) {
    b.model.pan.x += 0.3f;
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.b().ink_tile_paints, 1u);
  EXPECT_EQ(f.b().ink_fallback_paints, 0u);
  EXPECT_EQ(f.b().ink_tiles_rendered, rendered);
}

TEST(InkTilePlan, SelectingAStrokeTakesItOutOfTheTiles) {
  BoardFixture f;
  const Id kept = add_stroke(f, 190);
  const Id picked = add_stroke(f, 290, 0x00E02010);
  settle_tiles(f);
  ASSERT_TRUE(f.b().ink_tiled_ids.contains(picked));
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.selection = {picked};
    cx.notify();
  });
  f.d().draw();
  // The signature changed: meshes for the whole group, the selected stroke among them.
  EXPECT_EQ(f.b().ink_fallback_paints, 1u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 300})), 0xE02010, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_tile_paints, 1u);
  EXPECT_EQ(f.b().ink_fallback_paints, 0u);
  EXPECT_TRUE(f.b().ink_tiled_ids.contains(kept));
  EXPECT_FALSE(f.b().ink_tiled_ids.contains(picked));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 300})), 0xE02010, 30));
}

TEST(InkTilePlan, ReplacedPointsOfTheSameLengthNeverShowAStaleTile) {
  BoardFixture f;
  const Id id = add_stroke(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_tile_paints, 1u);
  const std::uint64_t rendered = f.b().ink_tiles_rendered;
  f.with([&](Board& b, Board::Cx& cx) {
    // Same length, same view; the object lets go of the old list before the new one is made,
    // so only the tile's hold on it keeps its storage from going to the new list.
    InkContent& ink = *b.model.doc.objects.at_mut(*b.model.doc.objects.index_of(id))
                           .as<InkContent>();
    ink.points.reset();
    ink.points = make_points({{0, 0}, {200, 0}});
    cx.notify();
  });
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_tile_paints, 1u);
  EXPECT_GT(f.b().ink_tiles_rendered, rendered);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kBoardColor, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({150, 187})), kPen, 30));
}

TEST(InkTilePlan, IdleTilesGoAfterThreeSecondsNotAtThree) {
  BoardFixture f;
  add_stroke(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_tiles.size(), 1u);
  f.with([](Board& b, Board::Cx& cx) {
    b.model.pan.y -= 5000;  // the stroke leaves the view: its tile is no longer used
    cx.notify();
  });
  f.d().draw();
  f.d().advance(3000ms);
  redraw(f);
  EXPECT_EQ(f.b().ink_tiles.size(), 1u);
  f.d().advance(1ms);
  redraw(f);
  EXPECT_TRUE(f.b().ink_tiles.empty());
}

TEST(InkTilePlan, OutlinesSwitchEvenWhenEmptyTurnsTilesOff) {
  ::setenv("WEXA_INK_OUTLINES", "", 1);
  BoardFixture f;
  add_stroke(f);
  settle_tiles(f);
  ::unsetenv("WEXA_INK_OUTLINES");
  EXPECT_EQ(f.b().ink_tiles_rendered, 0u);
  EXPECT_EQ(f.b().ink_tile_paints, 0u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
}

TEST(InkTilePlan, ALiveEraserTakesTheStrokeOutOfTheTilesAndCutsIt) {
  BoardFixture f;
  const Id id = add_stroke(f);
  settle_tiles(f);
  ASSERT_TRUE(f.b().ink_tiled_ids.contains(id));
  LiveEraser eraser{Id::new_v4(), {{200, 170}, {200, 230}}, 8, 0, {id}};
  f.with([&](Board& b, Board::Cx& cx) { b.set_live_ink({eraser}, cx); });
  f.d().draw();
  EXPECT_FALSE(f.b().ink_tiled_ids.contains(id));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kBoardColor, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({120, 200})), kPen, 30));
  // The eraser ends without a commit: the stroke is whole again.
  f.with([&](Board& b, Board::Cx& cx) { b.set_live_ink({}, cx); });
  f.d().draw();
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
}

TEST(InkTilePlan, ATileForABoardThatHasGoneIsDropped) {
  gui::App app({.manual_clock = true});
  auto board = app.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
  const gui::WeakEntity<Board> weak = board.downgrade();
  ink_tiles::TileStroke stroke;
  stroke.points = make_points({{0, 0}, {100, 100}});
  stroke.width = 4;
  auto job = ink_tiles::render_tile_job(app, {stroke}, 0, 0);
  auto task = app.foreground().spawn(
      [&, job = std::move(job)]() mutable {
        return ink_tiles::await_tile(weak, app, std::move(job), {}, {stroke.points});
      });
  task.detach();
  board = {};  // released while the tile renders
  EXPECT_TRUE(app.run_until_idle());
  EXPECT_TRUE(weak.is_released());
}

}  // namespace
}  // namespace scene
