// Stroke meshes: level of detail, the tessellator's coverage and its refusal of bad strokes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/scene/ink_mesh/ink_mesh.hpp"
#include "support/test_name.hpp"

namespace scene::ink_mesh {
namespace {

// One row of the table: the scale that goes in and the exact level expected back. Levels are
// powers of two, which floats hold exactly, so plain equality is enough.
struct LodCase {
  const char* name;
  float t;
  float level;
};

class LevelOfDetail : public ::testing::TestWithParam<LodCase> {};

// Rounding goes up, so 0.3 gives 0.5 and 1.01 gives 2, while an exact power such as 1 stays put.
// The result has a floor of 1/64: 0.001 would otherwise give 1/512, and NaN lands on the floor as
// well.
TEST_P(LevelOfDetail, IsThePowerOfTwoAtOrAbove) {
  EXPECT_EQ(level_of_detail(GetParam().t), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelOfDetail,
    ::testing::Values(LodCase{"point_three", 0.3f, 0.5f}, LodCase{"one", 1.0f, 1.0f},
                      LodCase{"just_above_one", 1.01f, 2.0f}, LodCase{"tiny", 0.001f, 1.0f / 64},
                      LodCase{"not_a_number", std::numeric_limits<float>::quiet_NaN(), 1.0f / 64},
                      LodCase{"three", 3.0f, 4.0f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DeviceScale, NanOperandYieldsTheOther) {
  // The ratios are 20/10 = 2 across and 10/10 = 1 down. The larger one wins and is multiplied by
  // the last two arguments: 2 × 1.5 × 2 = 6.
  EXPECT_FLOAT_EQ(device_scale(20, 10, 10, 10, 1.5f, 2), 6.0f);
  // w0 of 0 over w of 0 is NaN: the vertical scale decides.
  EXPECT_FLOAT_EQ(device_scale(0, 30, 0, 10, 1, 1), 3.0f);
}

// Fills the path into a white image the size of the window.
QImage raster(const gui::PathShape& path, int w = 100, int h = 100) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  gui::draw_path(p, path);
  // Painting ends before the image is handed back, so no painter is still active on it when it
  // leaves the function.
  p.end();
  return image;
}

// For black ink on white, a gray level below 64 means about three quarters of the pixel is
// covered. A faintly touched edge pixel therefore counts as not dark.
bool dark(const QImage& image, int x, int y) {
  return qGray(image.pixel(x, y)) < 64;
}

TEST(Tessellate, OnePointIsARoundDotOfTheWidth) {
  const auto t = tessellate({{50, 50}}, 20, 1);
  ASSERT_TRUE(t);
  // Zero position and unit scale under a default view should leave vertices where the tessellator
  // put them, so the pixels below can be read as stroke coordinates.
  const auto path = build(*t, {}, {0, 0}, {1, 1}, ink_color(0));
  ASSERT_TRUE(path);
  const QImage image = raster(*path);
  EXPECT_TRUE(dark(image, 50, 50));
  EXPECT_TRUE(dark(image, 58, 50));
  EXPECT_TRUE(dark(image, 50, 42));
  EXPECT_TRUE(dark(image, 56, 56));   // inside the circle's diagonal (8.5 from the centre)
  EXPECT_FALSE(dark(image, 58, 58));  // outside the circle, inside its square
  EXPECT_FALSE(dark(image, 62, 50));
}

// Half of width 10 is 5, so the ink should run from x = 15 to x = 85 and from y = 45 to y = 55.
// The probes sit just inside and just outside those limits.
TEST(Tessellate, RoundCapsReachHalfTheWidthPastTheEnds) {
  const auto t = tessellate({{20, 50}, {80, 50}}, 10, 1);
  ASSERT_TRUE(t);
  const QImage image = raster(*build(*t, {}, {0, 0}, {1, 1}, ink_color(0)));
  EXPECT_TRUE(dark(image, 16, 50));
  EXPECT_TRUE(dark(image, 84, 50));
  EXPECT_FALSE(dark(image, 13, 50));
  EXPECT_FALSE(dark(image, 87, 50));
  EXPECT_FALSE(dark(image, 17, 45));  // the cap is round, not square
  EXPECT_TRUE(dark(image, 50, 46));
  EXPECT_FALSE(dark(image, 50, 43));
}

TEST(Tessellate, AllTrianglesWindTheSameWaySoOverlapsNeverCancel) {
  // A zig-zag folds back over itself: an opposite winding would leave holes under the fill rule.
  const auto t = tessellate({{10, 10}, {90, 50}, {10, 50}, {90, 10}, {50, 90}}, 12, 2);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->indices.size() % 3, 0u);
  for (std::size_t i = 0; i < t->indices.size(); i += 3) {
    const Vec2 a = t->vertices[t->indices[i]], b = t->vertices[t->indices[i + 1]],
               c = t->vertices[t->indices[i + 2]];
    // The cross product is twice the signed area: (0,0), (1,0), (0,1) gives 1, and swapping two
    // corners gives -1. Requiring more than zero also rules out triangles with no area.
    ASSERT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0) << "triangle " << i / 3;
  }
  const QImage image = raster(*build(*t, {}, {0, 0}, {1, 1}, ink_color(0)));
  EXPECT_TRUE(dark(image, 50, 30));  // where the legs cross
}

// Compares the mesh with Qt's own stroke of the same points and width. Only pixels more than half
// the gray range apart count, which ignores differences in edge smoothing, and at most 4 of the
// 10,000 may differ.
TEST(Tessellate, JoinsCoverWhatARoundJoinStrokeCovers) {
  // Sharp and gentle bends both ways: the outer wedges must fill every join as a round join.
  const std::vector<Vec2> points{{10, 20}, {80, 25}, {20, 60}, {85, 85}, {88, 40}, {60, 15}};
  const auto t = tessellate(points, 9, 2);
  ASSERT_TRUE(t);
  const QImage mesh = raster(*build(*t, {}, {0, 0}, {1, 1}, ink_color(0)));
  QImage stroke(100, 100, QImage::Format_ARGB32_Premultiplied);
  stroke.fill(Qt::white);
  QPainter p(&stroke);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.moveTo(points[0].x, points[0].y);
  for (const Vec2 q : points) path.lineTo(q.x, q.y);
  p.strokePath(path, QPen(Qt::black, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.end();
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (std::abs(qGray(mesh.pixel(x, y)) - qGray(stroke.pixel(x, y))) > 128) ++differ;
  EXPECT_LE(differ, 4);
}

// The mesh as the board paints it: through gui's mesh fill.
QImage fill(const StrokeTessellation& t, const gui::MeshTransform& transform = {}) {
  std::vector<gui::Point> vertices;
  for (const Vec2 v : t.vertices) vertices.push_back({v.x, v.y});
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  // The last rectangle runs from -1e7 to 1e7 on both axes, far beyond the 100-pixel image, so no
  // part of a test stroke falls outside it.
  gui::fill_mesh(p, {vertices, t.indices, transform, ink_color(0), t.outline},
                 {{-1e7f, -1e7f}, {2e7f, 2e7f}});
  p.end();
  return image;
}

QImage qt_stroke(const std::vector<Vec2>& points, float width) {
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.moveTo(points[0].x, points[0].y);
  for (const Vec2 q : points) path.lineTo(q.x, q.y);
  // A line back to the starting point adds nothing to the path, so a lone point would leave
  // nothing to stroke. A tiny segment makes the stroker draw its round caps, which together form
  // the dot.
  if (points.size() == 1) path.lineTo(points[0].x + 0.01f, points[0].y + 0.01f);
  p.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.end();
  return image;
}

// Distance from a point to the polyline (a lone point is a dot).
double distance(const std::vector<Vec2>& points, double x, double y) {
  // Starting from the first point gives a lone point its answer, since the loop below then has no
  // segments to visit.
  double best = std::hypot(x - points[0].x, y - points[0].y);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double ax = points[i].x, ay = points[i].y;
    const double dx = points[i + 1].x - ax, dy = points[i + 1].y - ay;
    const double len = dx * dx + dy * dy;
    // The point is projected onto the segment and held between its ends. From (0,0) to (10,0), the
    // point (13,4) projects to 1.3, is clamped to 1 and lies hypot(3,4) = 5 away. `len` is the
    // squared length; it is zero for repeated points, where t = 0 avoids dividing by it.
    const double t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

struct StrokeCase {
  const char* name;
  std::vector<Vec2> points;
  float width;
};

class FilledMesh : public ::testing::TestWithParam<StrokeCase> {};

// Gray level of the exact stroke over the pixel, from 16 × 16 samples.
int exact_gray(const std::vector<Vec2>& points, float width, int x, int y) {
  // Everything within half the width of the polyline is exactly a stroke with round caps and
  // joins. Samples sit at the centres of a 16 × 16 grid, so 128 hits out of 256 give 127.5,
  // rounded to 128.
  int inside = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      if (distance(points, x + (i + 0.5) / 16, y + (j + 0.5) / 16) <= width / 2) ++inside;
  return int(std::lround(255.0 * (1 - inside / 256.0)));
}

TEST_P(FilledMesh, CoversWhatQtsRoundStrokeCoversWithoutSeams) {
  // Qt's stroker is the reference; where the two differ much, the exact stroke decides (Qt's
  // fills a few pixels at sharp turns of tiny segments that lie half outside the stroke).
  const StrokeCase& c = GetParam();
  const auto t = tessellate(c.points, c.width, 1);
  ASSERT_TRUE(t);
  const QImage mesh = fill(*t), stroke = qt_stroke(c.points, c.width);
  long total = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const int m = qGray(mesh.pixel(x, y));
      const int d = std::abs(m - qGray(stroke.pixel(x, y)));
      total += d;
      // Disagreement with Qt alone is not a failure: past 64 levels the mesh must instead come
      // within 48 of the sampled stroke.
      if (d > 64) {
        EXPECT_LE(std::abs(m - exact_gray(c.points, c.width, x, y)), 48) << x << "," << y;
      }
      // A pixel wholly inside the stroke is solid: no light line between triangles. The
      // tessellation's chords lie within 0.1 of the true outline.
      if (distance(c.points, x + 0.5, y + 0.5) < c.width / 2 - 0.71 - 0.1) {
        // Half a pixel's diagonal is about 0.71, so a centre that much deeper than the edge means
        // the whole pixel is inside. At width 12 this tests centres within 5.19 of the line; at
        // width 1.2 the limit is negative and no pixel qualifies.
        ASSERT_EQ(mesh.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
      }
    }
  }
  // The mean over all 100 × 100 pixels catches small errors spread widely, which the limit of 64
  // per pixel would let through.
  EXPECT_LT(double(total) / 10000, 1.0);  // mean difference under one level
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, FilledMesh,
    ::testing::Values(
        StrokeCase{"dot", {{50.3f, 49.7f}}, 17},
        StrokeCase{"line", {{12.2f, 20.5f}, {88.7f, 71.3f}}, 6},
        StrokeCase{
            "bends_both_ways", {{10, 20}, {80, 25}, {20, 60}, {85, 85}, {88, 40}, {60, 15}}, 9},
        StrokeCase{"zig_zag_over_itself", {{10, 10}, {90, 50}, {10, 50}, {90, 10}, {50, 90}}, 12},
        StrokeCase{"hairline", {{5.5f, 5.5f}, {60.2f, 40.7f}, {95.1f, 93.3f}}, 1.2f},
        StrokeCase{"dense_wiggle",
                   [] {
                     // Neighbouring points are at most about 0.63 apart, much less than the width
                     // of 3, so the joins overlap heavily along the whole curve.
                     std::vector<Vec2> p;
                     for (int i = 0; i < 200; ++i)
                       p.push_back({10 + 0.4f * float(i), 50 + 8 * std::sin(float(i) * 0.06f)});
                     return p;
                   }(),
                   3}),
    [](const auto& p) { return std::string(p.param.name); });

// A mesh can be placed by `build`, which moves the points itself, or by handing the fill a scale
// and an offset. Both routes must put a vertex in the same place.
TEST(Transform, PlacesVerticesAsBuildDoes) {
  StrokeTessellation t;
  t.vertices = {{0, 0}, {10, 0}, {0, 10}};
  // With indices 0, 1, 2 the triangle order equals the vertex order, so point i of the path can be
  // compared with vertex i.
  t.indices = {0, 1, 2};
  const MeshView view{.zoom = 2, .pan = {3, 4}, .origin = {100, 200}};
  const auto path = build(t, view, {5, 6}, {0.5f, 2}, ink_color(0));
  const gui::MeshTransform m = transform(view, {5, 6}, {0.5f, 2});
  ASSERT_TRUE(path);
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec2 v = t.vertices[i];
    EXPECT_FLOAT_EQ(v.x * m.scale.x + m.offset.x, path->points[i].x);
    EXPECT_FLOAT_EQ(v.y * m.scale.y + m.offset.y, path->points[i].y);
  }
}

TEST(Tessellate, FinerLevelsUseMoreVertices) {
  // Multiplied by the level, the radius of 20 is about 0.3 here and 160 for the fine mesh, so the
  // round caps need far fewer vertices here.
  const auto coarse = tessellate({{0, 0}, {100, 0}}, 40, 1.0f / 64);
  const auto fine = tessellate({{0, 0}, {100, 0}}, 40, 8);
  ASSERT_TRUE(coarse && fine);
  EXPECT_LT(coarse->vertices.size(), fine->vertices.size());
  EXPECT_EQ(fine->level_of_detail, 8.0f);
}

// One stroke that must be refused. Each row has a single kind of fault, so a failure names the
// check that let it through.
struct BadCase {
  const char* name;
  std::vector<Vec2> points;
  float width;
  float level;
};

class BadStroke : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadStroke, TessellatesToNothing) {
  EXPECT_FALSE(tessellate(GetParam().points, GetParam().width, GetParam().level));
}

// NaN compares false with everything, so a test such as width <= 0 does not catch it; it needs a
// row of its own for width, point and level.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The NaN point comes second, so checking only the first point would miss it. The huge point is
// finite, but squaring 3e38 overflows a float, so a finiteness check on the coordinates alone
// would accept it.
INSTANTIATE_TEST_SUITE_P(Table, BadStroke,
                         ::testing::Values(BadCase{"no_points", {}, 4, 1},
                                           BadCase{"zero_width", {{1, 1}, {5, 5}}, 0, 1},
                                           BadCase{"negative_width", {{1, 1}}, -3, 1},
                                           BadCase{"nan_width", {{1, 1}}, kNan, 1},
                                           BadCase{"nan_point", {{1, 1}, {kNan, 2}}, 4, 1},
                                           BadCase{"infinite_point", {{kInf, 1}}, 4, 1},
                                           BadCase{"huge_point", {{3e38f, 1}, {0, 0}}, 4, 1},
                                           BadCase{"nan_level", {{1, 1}}, 4, kNan}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Tessellate, HugeWidthIsBoundedNotExploded) {
  // Radius times level is 3.2e10 here. A vertex count that kept growing with that product would
  // exhaust memory, so the round parts need an upper limit.
  const auto t = tessellate({{0, 0}, {1, 1}}, 1e9f, 64);
  ASSERT_TRUE(t);
  EXPECT_LT(t->vertices.size(), 2000u);
}

TEST(Build, TransformsByScaleZoomPanAndOrigin) {
  StrokeTessellation t;
  t.vertices = {{0, 0}, {10, 0}, {0, 10}};
  t.indices = {0, 1, 2};
  const auto path = build(t, {.zoom = 2, .pan = {3, 4}, .origin = {100, 200}}, {5, 6}, {0.5f, 2},
                          ink_color(0x00112233));
  ASSERT_TRUE(path);
  ASSERT_EQ(path->points.size(), 3u);
  // Position is scaled by zoom, while pan and origin are added as they are: 100 + 3 + 2 × 5 = 113
  // and 200 + 4 + 2 × 6 = 216.
  EXPECT_EQ(path->points[0], (gui::Point{113, 216}));
  // The object's own scale multiplies the zoom on each axis: 2 × 0.5 = 1 across, so x = 10 adds
  // 10, and 2 × 2 = 4 down, so y = 10 adds 40 in the next point.
  EXPECT_EQ(path->points[1], (gui::Point{123, 216}));
  EXPECT_EQ(path->points[2], (gui::Point{113, 256}));
  EXPECT_EQ(path->kind, gui::PathShape::Kind::Triangles);
}

TEST(Build, NothingWithoutTrianglesOrWithABrokenIndex) {
  StrokeTessellation empty;
  EXPECT_FALSE(build(empty, {}, {}, {1, 1}, {}));
  StrokeTessellation broken;
  broken.vertices = {{0, 0}, {1, 0}, {0, 1}};
  // Index 7 points past the three vertices. The whole mesh is refused, not just the triangle that
  // uses it, and nothing is read out of range.
  broken.indices = {0, 1, 7};
  EXPECT_FALSE(build(broken, {}, {}, {1, 1}, {}));
}

TEST(InkColor, TopByteZeroIsOpaqueOtherwiseItIsTheAlpha) {
  // The remaining bytes are red, green and blue from high to low. Because a zero top byte means
  // 255, no value gives fully transparent ink; the faintest alpha is 1.
  EXPECT_EQ(ink_color(0x00336699), (gui::Color{0x33, 0x66, 0x99, 255}));
  EXPECT_EQ(ink_color(0x40336699), (gui::Color{0x33, 0x66, 0x99, 64}));
  // A top byte of 0xFF gives the same 255 as a top byte of zero, so 0xFF000000 and 0 are both
  // opaque black.
  EXPECT_EQ(ink_color(0xFF000000), (gui::Color{0, 0, 0, 255}));
}

}  // namespace
}  // namespace scene::ink_mesh
