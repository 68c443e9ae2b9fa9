// The board keeps a stroke's tessellation only while a frame draws it as a mesh: once its tile
// holds it, or it leaves the screen, it goes, and a stroke whose tile went too is drawn again
// from the model.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>

#include "board_fixture.hpp"
#include "desktop/scene/check_probe.hpp"

namespace scene {
namespace {

using namespace std::chrono_literals;
using testing::BoardFixture;

void redraw(BoardFixture& f) {
  f.with([](Board&, Board::Cx& cx) { cx.notify(); });
  f.d().draw();
}

void settle_tiles(BoardFixture& f) {
  f.d().draw();
  f.d().advance(120ms);
  for (int i = 0; i < 8; ++i) {
    redraw(f);
    f.app.run_until_idle();
  }
  redraw(f);
}

QImage frame_image(BoardFixture& f, const char* name) {
  const std::string path = ::testing::TempDir() + name;
  EXPECT_TRUE(f.d().save_png(path));
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
}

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

// A lesson's worth of strokes in a grid over the view, each a short zigzag.
std::vector<Id> add_strokes(BoardFixture& f, int count) {
  std::vector<Id> ids;
  for (int n = 0; n < count; ++n) {
    const Vec2 at{40 + float(n % 20) * 60, 40 + float(n / 20) * 40};
    ids.push_back(f.with([&](Board& b, Board::Cx& cx) {
      return b.insert_object(InkContent{make_points({{0, 0}, {20, 15}, {40, 0}, {50, 20}}),
                                        {50, 20},
                                        0x00204080u + std::uint32_t(n % 7) * 0x00100000u,
                                        4},
                             "笔", 50, 20, at, cx);
    }));
  }
  return ids;
}

std::size_t cached(BoardFixture& f) {
  return f.b().ink_cache().tessellations.size() + f.b().ink_cache().meshes.size();
}

TEST(InkRelease, AfterALongReplayTheCacheHoldsOnlyWhatTheFrameDrawsAsMeshes) {
  BoardFixture f;
  add_strokes(f, 400);
  f.d().draw();
  // Before the tiles come every stroke is a mesh.
  EXPECT_GT(f.b().ink_cache().tessellations.size(), 0u);
  settle_tiles(f);
  ASSERT_GT(f.b().ink_cache().tile_paints, 0u);
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 0u);
  EXPECT_EQ(cached(f), 0u) << "the tiles hold every stroke";
  EXPECT_TRUE(scene::CheckProbe::all_ink_ready(f.b()));
  // One more stroke is a mesh until its tile is made again: only it is cached.
  add_strokes(f, 1);
  f.d().draw();
  EXPECT_LE(f.b().ink_cache().tessellations.size(), 1u);
  EXPECT_LE(f.b().ink_cache().meshes.size(), 1u);
  settle_tiles(f);
  EXPECT_EQ(cached(f), 0u);
  EXPECT_TRUE(scene::CheckProbe::all_ink_ready(f.b()));
}

// The page turned away long enough for its tiles to go; turned back, its first frame draws the
// strokes from the model again, and once settled the very pixels it drew before.
TEST(InkRelease, APageTurnedBackDrawsTheSamePixelsAsBeforeTheDrop) {
  BoardFixture f;
  add_strokes(f, 120);
  settle_tiles(f);
  const QImage before = frame_image(f, "release_before.png");
  f.with([](Board& b, Board::Cx& cx) { b.page_step(1, cx); });
  settle_tiles(f);
  f.d().advance(3001ms);
  redraw(f);
  redraw(f);
  ASSERT_TRUE(f.b().ink_cache().tiles.empty()) << "the first page's tiles went";
  EXPECT_EQ(cached(f), 0u);
  f.with([](Board& b, Board::Cx& cx) { b.page_step(-1, cx); });
  f.d().draw();
  const QImage first = frame_image(f, "release_first.png");
  EXPECT_LE(pixels_apart(first, before, 64), 40) << "no stroke left undrawn";
  settle_tiles(f);
  EXPECT_TRUE(frame_image(f, "release_after.png") == before);
}

// Strokes shown again unchanged are not being drawn: turned back to, the page's tiles are made at
// once, without the wait that lets a stroke in progress finish first.
TEST(InkRelease, APageTurnedBackGetsItsTilesWithoutTheSettleWait) {
  BoardFixture f;
  add_strokes(f, 120);
  settle_tiles(f);
  const QImage before = frame_image(f, "release_wait_before.png");
  f.with([](Board& b, Board::Cx& cx) { b.page_step(1, cx); });
  settle_tiles(f);
  f.d().advance(3001ms);
  redraw(f);
  ASSERT_TRUE(f.b().ink_cache().tiles.empty());
  f.with([](Board& b, Board::Cx& cx) { b.page_step(-1, cx); });
  // No time passes on the board's clock: only the tile jobs run.
  redraw(f);
  for (int i = 0; i < 8; ++i) {
    f.app.run_until_idle();
    redraw(f);
    const auto& ink = f.b().ink_cache();
    if (ink.fallback_paints == 0 && ink.pending.empty()) break;
  }
  EXPECT_EQ(f.b().ink_cache().fallback_paints, 0u) << "the page is drawn from its tiles";
  EXPECT_GT(f.b().ink_cache().tile_paints, 0u);
  EXPECT_TRUE(frame_image(f, "release_wait_after.png") == before);
}

}  // namespace
}  // namespace scene
