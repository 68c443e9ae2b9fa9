// Ink tiles: the tile plan's arithmetic, strict tile edges, settling, eviction and tile pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cmath>
#include <limits>

#include "desktop/scene/ink_tiles/ink_tiles.hpp"

namespace scene::ink_tiles {
namespace {

using namespace std::chrono_literals;

// Ids differ only in the last byte, so n should stay within 0 to 255: 256 would give the same id
// as 0. Byte 6 carries the version nibble of a v4 UUID.
Id id_of(int n) {
  Id id;
  id.bytes[15] = static_cast<std::uint8_t>(n);
  id.bytes[6] = 0x40;
  return id;
}

// The default extent matches the 100 × 100 rectangles used below, so at scale 1 one stroke unit is
// one device pixel.
InkContent ink(std::vector<Vec2> points, std::uint32_t color = 0, float width = 4,
               Vec2 extent = {100, 100}) {
  return InkContent{make_points(std::move(points)), extent, color, width};
}

// Sets nothing but the bounds, which is enough for strokes_in_tile; the points stay at their
// default, so these strokes are not meant for rendering.
TileStroke bounded(float min_x, float min_y, float max_x, float max_y) {
  TileStroke s;
  s.min_x = min_x;
  s.min_y = min_y;
  s.max_x = max_x;
  s.max_y = max_y;
  return s;
}

TEST(TileStroke, TransformAndBoundsFollowTheRectangleAndScale) {
  const auto s = make_tile_stroke(id_of(1), ink({{0, 0}}, 0, 4, {50, 25}),
                                  make_rect(30, 40, 100, 50), {10, 20}, 2);
  // Extent 50 × 25 stretched over 100 × 50 gives 2 on both axes, times the scale 2 gives 4. The
  // offset is taken from the parent's origin before scaling: (30 − 10) × 2 = 40 and (40 − 20) × 2
  // = 40.
  EXPECT_FLOAT_EQ(s.sx, 4);
  EXPECT_FLOAT_EQ(s.sy, 4);
  EXPECT_FLOAT_EQ(s.tx, 40);
  EXPECT_FLOAT_EQ(s.ty, 40);
  // margin = 4 × 4 × 0.5 + 2 = 10
  EXPECT_FLOAT_EQ(s.min_x, 30);
  EXPECT_FLOAT_EQ(s.min_y, 30);
  // The bounds come from the rectangle, not from the points: the single point sits at the left,
  // yet the right edge is 40 + 100 × 2 + 10 = 250.
  EXPECT_FLOAT_EQ(s.max_x, 250);
  EXPECT_FLOAT_EQ(s.max_y, 150);
}

TEST(TileStroke, SignatureChangesWithEveryInputAndNotWithThePan) {
  const InkContent base = ink({{1, 1}, {5, 5}});
  const auto a = make_tile_stroke(id_of(1), base, make_rect(0, 0, 100, 100), {}, 1);
  // Same rectangle relative to the parent: a moved parent with its ink keeps the signature.
  EXPECT_EQ(a.signature,
            make_tile_stroke(id_of(1), base, make_rect(7, 9, 100, 100), {7, 9}, 1).signature);
  InkContent recolored = base;
  recolored.color = 0x00FF0000;
  InkContent wider = base;
  wider.width = 5;
  // Keeps the count at two points and moves one of them, so a signature built from the number of
  // points alone would fail here.
  InkContent same_length = base;
  same_length.points = make_points({{1, 1}, {6, 6}});
  for (const auto& [name, other] :
       {std::pair{"colour",
                  make_tile_stroke(id_of(1), recolored, make_rect(0, 0, 100, 100), {}, 1)},
        std::pair{"width", make_tile_stroke(id_of(1), wider, make_rect(0, 0, 100, 100), {}, 1)},
        std::pair{"points",
                  make_tile_stroke(id_of(1), same_length, make_rect(0, 0, 100, 100), {}, 1)},
        std::pair{"id", make_tile_stroke(id_of(2), base, make_rect(0, 0, 100, 100), {}, 1)},
        std::pair{"scale", make_tile_stroke(id_of(1), base, make_rect(0, 0, 100, 100), {}, 2)}}) {
    EXPECT_NE(a.signature, other.signature) << name;
  }
}

TEST(StrokesInTile, EdgesAreStrict) {
  const std::vector<TileStroke> strokes = {
      bounded(-20, 10, 0, 20),     // max x on the tile's left edge: out
      bounded(512, 10, 600, 20),   // min x on the right edge: out
      bounded(-20, 10, 0.5f, 20),  // just inside
      bounded(100, -50, 200, 0),   // max y on the top edge: out
      bounded(100, 511, 200, 600)  // just inside at the bottom
  };
  // Tile (0, 0) spans 0 to 512 on both axes. A stroke that merely touches an edge has no pixel
  // inside, so it must not count as part of the tile.
  const auto in = strokes_in_tile(strokes, 0, 0);
  ASSERT_EQ(in.size(), 2u);
  // The result points into the vector that was passed in, so that vector has to outlive it and
  // must not reallocate meanwhile.
  EXPECT_EQ(in[0], &strokes[2]);
  EXPECT_EQ(in[1], &strokes[4]);
  // The tile to the left holds the first stroke, in the same order as drawing.
  const auto left = strokes_in_tile(strokes, -1, 0);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], &strokes[0]);
  EXPECT_EQ(left[1], &strokes[2]);
}

TEST(TileRange, CoversTheVisibleRectangleInDevicePixels) {
  // 1300 × 900 logical at scale 2 from an origin of (100, -30) device pixels.
  const TileRange r = tile_range(0, 0, 1300, 900, 2, 100, -30);
  // The left edge lies at (0 − 100) / 512 ≈ −0.2, which must round down to −1; truncating towards
  // zero would lose the leftmost strip. The end column and row are exclusive.
  EXPECT_EQ(r.first_column, -1);
  EXPECT_EQ(r.end_column, 5);  // ⌈(2600 − 100) / 512⌉
  EXPECT_EQ(r.first_row, 0);
  EXPECT_EQ(r.end_row, 4);  // ⌈1830 / 512⌉
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so the range has to
  // settle on 0 for NaN and clamp to the 32-bit limits for huge values.
  const TileRange nan = tile_range(std::numeric_limits<float>::quiet_NaN(), 0, 10, 10, 1, 0, 0);
  EXPECT_EQ(nan.first_column, 0);
  const TileRange huge = tile_range(-1e30f, 0, 2e30f, 10, 1, 0, 0);
  EXPECT_EQ(huge.first_column, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(huge.end_column, std::numeric_limits<std::int32_t>::max());
}

TEST(TileOrigin, FractionalPanKeepsWholePixelsAndKeys) {
  const InkContent content = ink({{1, 1}, {90, 40}});
  const float s = 1.5f;
  const auto stroke = make_tile_stroke(id_of(1), content, make_rect(10, 10, 100, 100), {}, s);
  for (const float pan : {0.0f, 0.2f, 0.49f, 0.51f, 3.3f}) {
    const double origin = (0 * 1.0 + pan + 20.0) * s;  // board origin 20 logical px
    // With scale 1.5 the pans give origins of about 30, 30.3, 30.74, 30.77 and 34.95, which land
    // on 30, 30, 31, 31 and 35. Only this whole-pixel origin moves with the pan.
    const std::int64_t ox = round_device(origin);
    EXPECT_EQ(double(ox), std::round(origin)) << pan;
    // The stroke, and so every key, is computed without the pan.
    EXPECT_EQ(make_tile_stroke(id_of(1), content, make_rect(10, 10, 100, 100), {}, s).signature,
              stroke.signature);
  }
  // Ties go away from zero on both sides, as with std::round; NaN becomes 0 and a value too large
  // for 64 bits stops at the limit.
  EXPECT_EQ(round_device(2.5), 3);
  EXPECT_EQ(round_device(-2.5), -3);
  EXPECT_EQ(round_device(std::nan("")), 0);
  EXPECT_EQ(round_device(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(Settle, WaitsOneHundredTwentyMillisecondsOfTheSameSignature) {
  const gui::TimePoint t0{std::chrono::seconds(100)};
  std::optional<InkSettle> entry;
  // The first call finds the entry empty and starts the wait at t0; the limit is inclusive, so
  // exactly 120 ms is enough.
  EXPECT_FALSE(settle(entry, 7, t0));
  EXPECT_FALSE(settle(entry, 7, t0 + 119ms));
  EXPECT_TRUE(settle(entry, 7, t0 + 120ms));
  // A change starts the wait again.
  EXPECT_FALSE(settle(entry, 8, t0 + 200ms));
  EXPECT_FALSE(settle(entry, 8, t0 + 319ms));
  EXPECT_TRUE(settle(entry, 8, t0 + 320ms));
}

TEST(Settle, StrokesThatSettledBeforeNeedNoWaitWhenShownAgain) {
  const gui::TimePoint t0{std::chrono::seconds(100)};
  std::optional<InkSettle> entry;
  EXPECT_FALSE(settle(entry, 7, t0));
  EXPECT_TRUE(settle(entry, 7, t0 + 120ms));
  // Another page's strokes, shown before they settled: back to the first page at once.
  EXPECT_FALSE(settle(entry, 8, t0 + 130ms));
  // Only 10 ms after signature 7 came back it is accepted, because the entry remembers signatures
  // that have settled, not just the current one.
  EXPECT_TRUE(settle(entry, 7, t0 + 140ms));
  // The other page never settled, so it waits its full time again.
  EXPECT_FALSE(settle(entry, 8, t0 + 150ms));
  // The wait counts from the return at 150 ms, so it ends at 270 ms; the earlier showing at 130 ms
  // earns nothing.
  EXPECT_FALSE(settle(entry, 8, t0 + 269ms));
  EXPECT_TRUE(settle(entry, 8, t0 + 270ms));
  // Only the newest signatures are kept: the oldest goes once more have settled.
  for (std::uint64_t s = 100; s < 100 + kSettledKept; ++s) {
    // Signatures start at 100 to stay clear of 7 and 8, and each gets its own second, so time runs
    // forward. The check at 1000 s below stays later than this loop while kSettledKept is at most
    // 900.
    const gui::TimePoint at = t0 + std::chrono::seconds(s);
    (void)settle(entry, s, at);
    EXPECT_TRUE(settle(entry, s, at + 120ms));
  }
  // kSettledKept newer signatures have pushed 7 out, so it must wait like a new one, while the
  // last of the loop is still remembered.
  EXPECT_FALSE(settle(entry, 7, t0 + 1000s));
  EXPECT_TRUE(settle(entry, 100 + kSettledKept - 1, t0 + 1001s));
}

TEST(EvictIdleTiles, ThreeSecondsStaysAndOneMillisecondMoreGoes) {
  const gui::TimePoint now{std::chrono::seconds(100)};
  std::unordered_map<TileKey, CachedTile, TileKeyHash> tiles;
  // The keys differ in the column alone. An age of exactly 3 s is kept; eviction needs a strictly
  // greater one.
  tiles[TileKey{.column = 0}].last_used = now - 3s;
  tiles[TileKey{.column = 1}].last_used = now - 3001ms;
  tiles[TileKey{.column = 2}].last_used = now;
  evict_idle_tiles(tiles, now);
  EXPECT_EQ(tiles.size(), 2u);
  EXPECT_TRUE(tiles.contains(TileKey{.column = 0}));
  EXPECT_FALSE(tiles.contains(TileKey{.column = 1}));
}

TEST(TileKey, ScaleBitsAndGroupSeparateKeys) {
  const TileKey a{.content = 5, .scale_bits = std::bit_cast<std::uint32_t>(1.0f)};
  TileKey b = a;
  // The next float after 1 differs in a single bit, so even the smallest zoom change gets its own
  // tile instead of a stretched one.
  b.scale_bits = std::bit_cast<std::uint32_t>(std::nextafter(1.0f, 2.0f));
  TileKey c = a;
  // Page 0 has to differ from a group whose page was left at its default.
  c.group.page = 0;
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // If equality ignored the group, c would be dropped as a duplicate of a and the lookup would
  // give 1.
  std::unordered_map<TileKey, int, TileKeyHash> m{{a, 1}, {b, 2}, {c, 3}};
  EXPECT_EQ(m.at(c), 3);
}

struct Pixel {
  std::uint8_t b, g, r, a;
};
// Rows are packed without padding, four bytes a pixel: (88, 50) starts at (50 × 512 + 88) × 4 =
// 102752. Nothing checks the range, so x and y must lie within the tile.
Pixel at(const std::vector<std::uint8_t>& px, int x, int y) {
  const std::size_t i = (std::size_t(y) * kTileSize + std::size_t(x)) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TileStroke device_stroke(std::vector<Vec2> points, std::uint32_t color, float width) {
  // Stroke units = device pixels.
  return make_tile_stroke(id_of(1), ink(std::move(points), color, width, {512, 512}),
                          make_rect(0, 0, 512, 512), {}, 1);
}

TEST(RenderTile, OpaqueAndTranslucentColoursStraightAlpha) {
  // The colour's top byte is the alpha, except that 0 means opaque: 0x00336699 paints with 255,
  // 0x80FF8000 with 128.
  const std::vector<TileStroke> strokes = {
      device_stroke({{20, 100}, {200, 100}}, 0x00336699, 20),
      device_stroke({{20, 300}, {200, 300}}, 0x80FF8000, 20),
  };
  const auto px = render_tile_pixels(strokes, 0, 0);
  ASSERT_EQ(px.size(), std::size_t(kTileSize) * kTileSize * 4);
  const Pixel opaque = at(px, 100, 100);
  EXPECT_EQ(opaque.a, 255);
  EXPECT_EQ(opaque.r, 0x33);
  EXPECT_EQ(opaque.g, 0x66);
  EXPECT_EQ(opaque.b, 0x99);
  const Pixel half = at(px, 100, 300);
  EXPECT_EQ(half.a, 128);
  // Unpremultiplied back to the stroke's own colour, within rounding.
  EXPECT_NEAR(half.r, 0xFF, 1);
  // Premultiplied, green is 128 × 128 / 255 ≈ 64, and going back gives 127.5, hence the tolerance.
  EXPECT_NEAR(half.g, 0x80, 2);
  EXPECT_NEAR(half.b, 0x00, 1);
  EXPECT_EQ(at(px, 400, 450).a, 0);
}

TEST(RenderTile, OnePointIsADotAndTheTileOffsetApplies) {
  // A dot at device (600, 50): in tile column 1 at (88, 50).
  const std::vector<TileStroke> strokes = {device_stroke({{600, 50}}, 0, 16)};
  const auto px = render_tile_pixels(strokes, 1, 0);
  EXPECT_EQ(at(px, 88, 50).a, 255);
  // The radius is 8: 6 pixels off the centre is painted and 12 is not. The corner check below is 6
  // off on both axes, about 8.5 away, so a square dot would cover it.
  EXPECT_EQ(at(px, 94, 50).a, 255);
  EXPECT_EQ(at(px, 100, 50).a, 0);
  EXPECT_EQ(at(px, 94, 56).a, 0);  // round, not square
  // The dot begins at x = 592, past this tile's right edge at 512.
  const auto left = render_tile_pixels(strokes, 0, 0);
  EXPECT_TRUE(std::ranges::all_of(left, [](std::uint8_t v) { return v == 0; }));
}

TEST(RenderTile, DegenerateStrokesPaintNothingAndDoNotCrash) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  // No points, no width, a NaN coordinate, and two finite ends whose distance of 6e38 overflows a
  // float to infinity.
  std::vector<TileStroke> strokes = {
      device_stroke({}, 0, 10),
      device_stroke({{10, 10}, {100, 100}}, 0, 0),
      device_stroke({{kNan, 10}, {100, 100}}, 0, 10),
      device_stroke({{3e38f, 10}, {-3e38f, 100}}, 0, 10),
  };
  // The argument is an element of the same vector; push_back must handle that even when it
  // reallocates.
  strokes.push_back(strokes[1]);
  strokes.back().points = nullptr;
  const auto px = render_tile_pixels(strokes, 0, 0);
  EXPECT_TRUE(std::ranges::all_of(px, [](std::uint8_t v) { return v == 0; }));
  // A tile with nothing painted still yields a valid image.
  const gui::Image image = render_tile(strokes, 0, 0);
  EXPECT_TRUE(image);
}

}  // namespace
}  // namespace scene::ink_tiles
