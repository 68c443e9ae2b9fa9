// Ink tiles on a real board: settling, the tiles in flight, selection and erasers taking strokes
// out of the tiles, eviction, the outline switch and tiles coming back to a board that has gone.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <functional>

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
  f.with([&](Board& b, Board::Cx&) { b.ink_cache().settle.at({}).changed_at -= d; });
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
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 1u);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 0u);
  EXPECT_TRUE(f.b().ink_cache().pending.empty());
  // 119 ms of the same ink: still changing, nothing scheduled.
  age_ink(f, 119ms);
  EXPECT_FALSE(plan_now(f).tiles);
  EXPECT_TRUE(f.b().ink_cache().pending.empty());
  age_ink(f, 1ms);
  const ink_tiles::InkPlan plan = plan_now(f);
  EXPECT_FALSE(plan.tiles);
  EXPECT_EQ(plan.tiled, std::vector<std::size_t>{0});
  EXPECT_EQ(f.b().ink_cache().pending.size(), 1u);
  f.app.run_until_idle();
  redraw(f);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 0u);
  EXPECT_TRUE(f.b().ink_cache().tiled_ids.contains(id));
  EXPECT_EQ(f.b().ink_cache().tiles.size(), 1u);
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
  for (const auto& key : f.b().ink_cache().pending) cells.emplace_back(key.row, key.column);
  std::ranges::sort(cells);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}}));
  // Asking again while they render schedules nothing more.
  EXPECT_FALSE(plan_now(f).tiles);
  EXPECT_EQ(f.b().ink_cache().pending.size(), 4u);
  // The rest follow as results come back.
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_cache().tiles.size(), 6u);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
  EXPECT_EQ(f.b().ink_cache().tiles_rendered, 6u);
}

TEST(InkTilePlan, PanningByAFractionReusesEveryTile) {
  BoardFixture f;
  add_stroke(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_cache().tile_paints, 1u);
  const std::uint64_t rendered = f.b().ink_cache().tiles_rendered;
  f.with([](Board& b, Board::Cx& cx) {
    b.model.pan.x += 0.3f;
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 0u);
  EXPECT_EQ(f.b().ink_cache().tiles_rendered, rendered);
}

TEST(InkTilePlan, SelectingAStrokeTakesItOutOfTheTiles) {
  BoardFixture f;
  const Id kept = add_stroke(f, 190);
  const Id picked = add_stroke(f, 290, 0x00E02010);
  settle_tiles(f);
  ASSERT_TRUE(f.b().ink_cache().tiled_ids.contains(picked));
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.selection = {picked};
    cx.notify();
  });
  f.d().draw();
  // The signature changed: meshes for the whole group, the selected stroke among them.
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 1u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 300})), 0xE02010, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 0u);
  EXPECT_TRUE(f.b().ink_cache().tiled_ids.contains(kept));
  EXPECT_FALSE(f.b().ink_cache().tiled_ids.contains(picked));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 300})), 0xE02010, 30));
}

TEST(InkTilePlan, ReplacedPointsOfTheSameLengthNeverShowAStaleTile) {
  BoardFixture f;
  const Id id = add_stroke(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_cache().tile_paints, 1u);
  const std::uint64_t rendered = f.b().ink_cache().tiles_rendered;
  f.with([&](Board& b, Board::Cx& cx) {
    // Same length, same view; the object lets go of the old list before the new one is made,
    // so only the tile's hold on it keeps its storage from going to the new list.
    InkContent& ink =
        *b.model.doc.objects.at_mut(*b.model.doc.objects.index_of(id)).as<InkContent>();
    ink.points.reset();
    ink.points = make_points({{0, 0}, {200, 0}});
    cx.notify();
  });
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
  EXPECT_GT(f.b().ink_cache().tiles_rendered, rendered);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kBoardColor, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({150, 187})), kPen, 30));
}

// A short stroke in each of the six tiles of the view, and a second one lower in the first.
std::vector<Id> strokes_in_six_tiles(BoardFixture& f) {
  std::vector<Id> ids;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      ids.push_back(add_ink(f, {{0, 10}, {100, 10}},
                            {float(column) * 512 + 200, float(row) * 512 + 200}, {100, 20}));
    }
  }
  ids.push_back(add_ink(f, {{0, 10}, {100, 10}}, {200, 330}, {100, 20}));
  return ids;
}

QImage frame_image(BoardFixture& f, const char* name) {
  const std::string path = ::testing::TempDir() + name;
  EXPECT_TRUE(f.d().save_png(path));
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
}

std::vector<ink_tiles::TileKey> cached_keys(BoardFixture& f) {
  std::vector<ink_tiles::TileKey> keys;
  for (const auto& [key, tile] : f.b().ink_cache().tiles) keys.push_back(key);
  return keys;
}

// Pixels whose channels lie more than `levels` apart.
int pixels_apart(const QImage& a, const QImage& b, int levels) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > levels || std::abs(qGreen(p) - qGreen(q)) > levels ||
          std::abs(qBlue(p) - qBlue(q)) > levels)
        ++n;
    }
  }
  return n;
}

struct InPlaceChange {
  const char* name;
  std::function<void(SceneObject&)> apply;  // changed without a history entry
  Vec2 inked, clear;  // board points: the pen colour and the board colour after the change
  std::uint32_t color;
};

// A settled group draws the tiles of its last plan without planning again; a stroke changed in
// place (pen or box) plans it again, and the frames show the change.
TEST(InkTilePlan, ASettledPlanIsKeptOnlyWhileItsStrokesStay) {
  const InPlaceChange changes[] = {
      {"colour",
       [](SceneObject& o) { o.as<InkContent>()->color = 0x00E02010; },
       {200, 200},
       {200, 300},
       0xE02010},
      {"box", [](SceneObject& o) { o.frame.position.y += 100; }, {200, 300}, {200, 200}, kPen},
  };
  for (const InPlaceChange& change : changes) {
    SCOPED_TRACE(change.name);
    BoardFixture f;
    const Id id = add_stroke(f);
    settle_tiles(f);
    const QImage settled = frame_image(f, "settled.png");
    const std::uint64_t reused = f.b().ink_cache().plans_reused;
    redraw(f);
    const std::uint64_t kept = f.b().ink_cache().plans_reused;
    EXPECT_GT(kept, reused);
    EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
    EXPECT_TRUE(frame_image(f, "settled_again.png") == settled);

    f.with([&](Board& b, Board::Cx& cx) {
      change.apply(b.model.doc.objects.at_mut(*b.model.doc.objects.index_of(id)));
      cx.notify();
    });
    f.d().draw();
    EXPECT_EQ(f.b().ink_cache().plans_reused, kept);
    EXPECT_TRUE(close_to(f.d().pixel(f.on_screen(change.inked)), change.color, 30));
    settle_tiles(f);
    EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
    EXPECT_TRUE(close_to(f.d().pixel(f.on_screen(change.inked)), change.color, 30));
    EXPECT_TRUE(close_to(f.d().pixel(f.on_screen(change.clear)), kBoardColor, 30));
  }
}

struct StrokeChange {
  const char* name;
  std::function<void(Board&, Board::Cx&, const std::vector<Id>&)> apply;
  std::size_t meshes;  // strokes the changed square draws as meshes until its tile comes
};

class InkTileChange : public ::testing::TestWithParam<StrokeChange> {};

TEST_P(InkTileChange, KeepsEveryOtherTileAndEndsAsAFullRepaint) {
  BoardFixture f;
  // Tile (c, r) covers board (512 c .. 512 c + 512, 512 r .. 512 r + 512).
  ASSERT_EQ(f.on_screen({0, 0}).x, 0.0f);
  ASSERT_EQ(f.on_screen({0, 0}).y, 0.0f);
  ASSERT_EQ(f.b().model.zoom, 1.0f);
  const std::vector<Id> ids = strokes_in_six_tiles(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_cache().tiles.size(), 6u);
  ASSERT_EQ(f.b().ink_cache().tile_paints, 1u);
  const std::vector<ink_tiles::TileKey> before = cached_keys(f);
  const std::uint64_t rendered = f.b().ink_cache().tiles_rendered;

  f.with([&](Board& b, Board::Cx& cx) { GetParam().apply(b, cx, ids); });
  f.d().draw();
  // Before the change settles: the five other tiles show, the changed one shows what it showed
  // outside the change, and only the changed strokes there are meshes.
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 1u);
  const ink_tiles::InkPlan plan = plan_now(f);
  ASSERT_TRUE(plan.tiles);
  EXPECT_EQ(plan.tiles->size(), 6u);
  ASSERT_EQ(plan.patches.size(), 1u);
  EXPECT_EQ(plan.patches[0].strokes.size(), GetParam().meshes);
  EXPECT_TRUE(plan.patches[0].at.intersect({{0, 0}, {512, 512}}) == plan.patches[0].at);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({250, 340})), kPen, 30));
  // The changed square's meshes went into one raster kept for the frames until its tile comes;
  // a frame drawn from it shows the same.
  EXPECT_EQ(f.b().ink_cache().drafts.size(), GetParam().meshes > 0 ? 1u : 0u);
  const QImage during = frame_image(f, "during.png");
  f.d().draw();
  EXPECT_TRUE(frame_image(f, "during_again.png") == during);
  for (std::size_t n = 1; n < 6; ++n) {
    EXPECT_TRUE(close_to(
        f.d().pixel(f.on_screen({float(n % 3) * 512 + 250, float(n / 3) * 512 + 210})), kPen, 30));
  }

  settle_tiles(f);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 1u);
  EXPECT_EQ(f.b().ink_cache().tiles_rendered, rendered + 1);
  for (const ink_tiles::TileKey& key : before) {
    if (key.column == 0 && key.row == 0) continue;
    EXPECT_TRUE(f.b().ink_cache().tiles.contains(key)) << key.column << "," << key.row;
  }
  const QImage changed = frame_image(f, "changed.png");
  EXPECT_TRUE(f.b().ink_cache().drafts.empty());
  // While the tile rendered, the square showed what its tile shows now, the changed strokes
  // drawn as meshes rather than by the tile's rasteriser (a few levels apart at their edges).
  EXPECT_LE(pixels_apart(during, changed, 64), 8);

  // Forced full repaint: every tile dropped and drawn again.
  f.with([&](Board& b, Board::Cx& cx) {
    for (const auto& [key, tile] : b.ink_cache().tiles) cx.app().drop_image(tile.image->id());
    b.ink_cache().tiles.clear();
    b.ink_cache().shown.clear();
    cx.notify();
  });
  settle_tiles(f);
  EXPECT_EQ(f.b().ink_cache().tiles_rendered, rendered + 7);
  EXPECT_TRUE(frame_image(f, "repainted.png") == changed);
}

INSTANTIATE_TEST_SUITE_P(
    InkTilePlan, InkTileChange,
    ::testing::Values(
        StrokeChange{"a_stroke_added",
                     [](Board& b, Board::Cx& cx, const std::vector<Id>&) {
                       b.insert_object(
                           InkContent{make_points({{0, 0}, {80, 30}}), {80, 30}, 0x00E02010, 6},
                           "笔", 80, 30, Vec2{220, 260}, cx);
                     },
                     1},
        StrokeChange{"a_stroke_erased",
                     [](Board& b, Board::Cx& cx, const std::vector<Id>& ids) {
                       b.delete_object(ids[0], cx);
                     },
                     0},
        StrokeChange{"a_stroke_moved_within_its_tile",
                     [](Board& b, Board::Cx& cx, const std::vector<Id>& ids) {
                       SceneObject* moved = b.model.doc.objects.find_mut(ids[0]);
                       const Rect before = moved->frame;
                       moved->frame.position.y += 50;
                       b.model.doc.record(edit::SetFrame{ids[0], before, moved->frame});
                       b.objects_changed(cx);
                     },
                     1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InkTilePlan, AStrokeErasedAcrossOthersRedrawsOnlyWhatItCovered) {
  BoardFixture f;
  // A zigzag over two long strokes and beside a third, all in the first tile; a stroke of
  // another colour under everything shows what the tile keeps outside the zigzag.
  add_ink(f, {{0, 0}, {300, 300}}, {60, 60}, {300, 300}, 0x002060E0, 30);
  add_ink(f, {{0, 10}, {300, 10}}, {60, 150}, {300, 20});
  add_ink(f, {{0, 10}, {300, 10}}, {60, 250}, {300, 20});
  add_ink(f, {{10, 0}, {10, 300}}, {400, 60}, {20, 300});
  const Id zigzag =
      add_ink(f, {{0, 0}, {60, 200}, {120, 0}, {180, 200}}, {100, 100}, {180, 200}, 0x00E02010, 8);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_cache().tile_paints, 1u);
  f.with([&](Board& b, Board::Cx& cx) { b.delete_object(zigzag, cx); });
  f.d().draw();
  ASSERT_EQ(f.b().ink_cache().fallback_paints, 1u);
  ASSERT_EQ(f.b().ink_cache().drafts.size(), 1u);
  const QImage during = frame_image(f, "erased_during.png");
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_cache().tile_paints, 1u);
  const QImage after = frame_image(f, "erased_after.png");
  // Where the zigzag crossed the long strokes they show again; away from it the old tile.
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({118, 160})), kPen, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({410, 200})), kPen, 30));
  EXPECT_LE(pixels_apart(during, after, 64), 8);
}

TEST(InkTilePlan, IdleTilesGoAfterThreeSecondsNotAtThree) {
  BoardFixture f;
  add_stroke(f);
  settle_tiles(f);
  ASSERT_EQ(f.b().ink_cache().tiles.size(), 1u);
  f.with([](Board& b, Board::Cx& cx) {
    b.model.pan.y -= 5000;  // the stroke leaves the view: its tile is no longer used
    cx.notify();
  });
  f.d().draw();
  f.d().advance(3000ms);
  redraw(f);
  EXPECT_EQ(f.b().ink_cache().tiles.size(), 1u);
  f.d().advance(1ms);
  redraw(f);
  EXPECT_TRUE(f.b().ink_cache().tiles.empty());
}

TEST(InkTilePlan, OutlinesSwitchEvenWhenEmptyTurnsTilesOff) {
  ::setenv("WEXA_INK_OUTLINES", "", 1);
  BoardFixture f;
  add_stroke(f);
  settle_tiles(f);
  ::unsetenv("WEXA_INK_OUTLINES");
  EXPECT_EQ(f.b().ink_cache().tiles_rendered, 0u);
  EXPECT_EQ(f.b().ink_cache().tile_paints, 0u);
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kPen, 30));
}

TEST(InkTilePlan, ALiveEraserTakesTheStrokeOutOfTheTilesAndCutsIt) {
  BoardFixture f;
  const Id id = add_stroke(f);
  settle_tiles(f);
  ASSERT_TRUE(f.b().ink_cache().tiled_ids.contains(id));
  LiveEraser eraser{Id::new_v4(), {{200, 170}, {200, 230}}, 8, 0, {id}};
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_erasers(b, {eraser}, cx); });
  f.d().draw();
  EXPECT_FALSE(f.b().ink_cache().tiled_ids.contains(id));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({200, 200})), kBoardColor, 30));
  EXPECT_TRUE(close_to(f.d().pixel(f.on_screen({120, 200})), kPen, 30));
  // The eraser ends without a commit: the stroke is whole again.
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_erasers(b, {}, cx); });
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
  auto task = app.foreground().spawn([&, job = std::move(job)]() mutable {
    return ink_tiles::await_tile(weak, app, std::move(job), {}, {stroke.points});
  });
  task.detach();
  board = {};  // released while the tile renders
  EXPECT_TRUE(app.run_until_idle());
  EXPECT_TRUE(weak.is_released());
}

}  // namespace
}  // namespace scene
