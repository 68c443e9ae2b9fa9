// The triangle-mesh fill checked by pixels against Qt's own anti-aliased polygon fill: coverage,
// seams between triangles, overlaps, clipping, transforms and bad input.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "desktop/gui/window/mesh_fill.hpp"

namespace gui {
namespace {

struct Mesh {
  std::vector<Point> vertices;
  std::vector<std::uint32_t> indices;
  MeshShape shape(Color color = {0, 0, 0, 255}, MeshTransform t = {}) const {
    return {vertices, indices, t, color};
  }
};

QImage white(int w = 100, int h = 100) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

constexpr Bounds kEverywhere{{-1e7f, -1e7f}, {2e7f, 2e7f}};

QImage filled(const Mesh& m, Color color = {0, 0, 0, 255}, Bounds clip = kEverywhere,
              MeshTransform t = {}) {
  QImage image = white();
  QPainter p(&image);
  fill_mesh(p, m.shape(color, t), clip);
  p.end();
  return image;
}

// Qt's reference: the outline filled as one anti-aliased polygon.
QImage qt_polygon(const std::vector<Point>& outline) {
  QImage image = white();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.moveTo(outline[0].x, outline[0].y);
  for (const Point q : outline) path.lineTo(q.x, q.y);
  path.closeSubpath();
  p.fillPath(path, Qt::black);
  p.end();
  return image;
}

int largest_difference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
  return worst;
}

bool is_white(const QImage& image, int x, int y) {
  return image.pixel(x, y) == qRgb(255, 255, 255);
}

// A convex polygon as a fan of triangles from its first vertex, or from an extra centre vertex.
Mesh fan(const std::vector<Point>& outline, bool from_centre) {
  Mesh m;
  m.vertices = outline;
  const auto n = std::uint32_t(outline.size());
  if (from_centre) {
    Point c{0, 0};
    for (const Point q : outline) c = {c.x + q.x / float(n), c.y + q.y / float(n)};
    m.vertices.push_back(c);
    for (std::uint32_t i = 0; i < n; ++i) m.indices.insert(m.indices.end(), {n, i, (i + 1) % n});
  } else {
    for (std::uint32_t i = 1; i + 1 < n; ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
  }
  return m;
}

std::vector<Point> circle(Point c, float r, int n) {
  std::vector<Point> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.push_back({float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a))});
  }
  return out;
}

struct ShapeCase {
  const char* name;
  std::vector<Point> outline;
  bool from_centre;
};

class CoverageLikeQt : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CoverageLikeQt, EveryPixelWithinFourLevels) {
  // Qt's rasteriser rounds its cells a little: a few levels apart at edges, equal elsewhere.
  const ShapeCase& c = GetParam();
  EXPECT_LE(largest_difference(filled(fan(c.outline, c.from_centre)), qt_polygon(c.outline)), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoverageLikeQt,
    ::testing::Values(
        ShapeCase{"triangle", {{10.3f, 12.7f}, {88.1f, 30.2f}, {40.6f, 91.9f}}, false},
        ShapeCase{"sliver", {{5.5f, 50.2f}, {95.1f, 52.9f}, {5.2f, 51.1f}}, false},
        ShapeCase{"axis_aligned_square", {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, false},
        ShapeCase{"fractional_square",
                  {{20.4f, 20.6f}, {80.3f, 20.6f}, {80.3f, 79.2f}, {20.4f, 79.2f}},
                  true},
        ShapeCase{"disk_fan", circle({50.3f, 49.6f}, 37.2f, 64), true},
        ShapeCase{"steep_edges", {{49.2f, 2.5f}, {51.7f, 97.3f}, {48.1f, 97.6f}}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MeshFill, NoSeamsBetweenTrianglesSharingEdges) {
  // A disk cut into 200 thin wedges and a square cut along odd diagonals: inside, every pixel is
  // fully covered, as one polygon would be.
  const QImage disk = filled(fan(circle({50, 50}, 45, 200), true));
  const QImage square = filled(fan({{10.5f, 10.25f},
                                    {37.7f, 10.25f},
                                    {90.25f, 10.25f},
                                    {90.25f, 63.3f},
                                    {90.25f, 90.5f},
                                    {55.1f, 90.5f},
                                    {10.5f, 90.5f},
                                    {10.5f, 41.9f}},
                                   true));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (std::hypot(x + 0.5 - 50, y + 0.5 - 50) < 43) {
        ASSERT_EQ(disk.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
      }
      if (x >= 12 && x < 89 && y >= 12 && y < 89) {
        ASSERT_EQ(square.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
      }
    }
  }
}

TEST(MeshFill, OverlapsAreAUnionNotDarkerAndWindingDoesNotMatter) {
  // Two triangles over the same square, one clockwise and one counter-clockwise, at half alpha:
  // where they overlap the colour is as light as where only one lies.
  Mesh m;
  m.vertices = {{10, 10}, {90, 10}, {10, 90}, {90, 90}};
  m.indices = {0, 1, 2, 0, 3, 2};
  const QImage image = filled(m, {0, 0, 0, 128});
  EXPECT_EQ(image.pixel(20, 20), image.pixel(20, 70));  // overlap vs first triangle alone
  EXPECT_EQ(image.pixel(20, 20), image.pixel(60, 80));  // overlap vs second alone
  EXPECT_NEAR(qGray(image.pixel(20, 20)), 127, 2);
}

TEST(MeshFill, ClipsToTheMaskAndPaintsWhatLiesInside) {
  // A triangle far larger than the window, with vertices left of, above and below the mask.
  Mesh m;
  m.vertices = {{-1e9f, -1e9f}, {1e9f, 0}, {-1e9f, 1e9f}};
  m.indices = {0, 1, 2};
  const Bounds mask{{30, 40}, {20, 10}};
  const QImage image = filled(m, {0, 0, 0, 255}, mask);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 30 && x < 50 && y >= 40 && y < 50;
      ASSERT_EQ(image.pixel(x, y), inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
    }
  }
}

TEST(MeshFill, EdgesLeftOfTheMaskStillCoverTheRowToTheirRight) {
  // The triangle's left half is outside the mask: what is inside must match the unclipped fill.
  const std::vector<Point> outline{{-40.5f, 10.2f}, {70.3f, 50.6f}, {-20.1f, 90.9f}};
  const Bounds mask{{20, 0}, {80, 100}};
  const QImage clipped = filled(fan(outline, false), {0, 0, 0, 255}, mask);
  const QImage whole = filled(fan(outline, false));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (x < 20) {
        ASSERT_TRUE(is_white(clipped, x, y)) << x << "," << y;
      } else {
        ASSERT_LE(std::abs(qGray(clipped.pixel(x, y)) - qGray(whole.pixel(x, y))), 1)
            << x << "," << y;
      }
    }
  }
}

TEST(MeshFill, FollowsThePainterTransformPixelRatioClipAndOpacity) {
  const Mesh square = fan({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  // Mesh transform ×2 + (5, 5), painter translated by (10, 0), device pixel ratio 2: the square
  // covers logical 15..35 × 5..25, device 30..70 × 10..50.
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  image.setDevicePixelRatio(2);
  {
    QPainter p(&image);
    p.translate(10, 0);
    fill_mesh(p, square.shape({0, 0, 0, 255}, {{2, 2}, {5, 5}}), kEverywhere);
  }
  EXPECT_EQ(image.pixel(30, 10), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(69, 49), qRgb(0, 0, 0));
  EXPECT_TRUE(is_white(image, 29, 30));
  EXPECT_TRUE(is_white(image, 70, 30));
  EXPECT_TRUE(is_white(image, 50, 9));
  EXPECT_TRUE(is_white(image, 50, 50));

  QImage faded = white();
  {
    QPainter p(&faded);
    p.setClipRect(QRect(0, 0, 50, 100));
    p.setOpacity(0.5);
    fill_mesh(p, fan({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false).shape(), kEverywhere);
  }
  EXPECT_NEAR(qGray(faded.pixel(25, 50)), 128, 2);
  EXPECT_TRUE(is_white(faded, 75, 50));
}

struct BadMeshCase {
  const char* name;
  Mesh mesh;
  Color color;
  bool paints_the_good_triangle;  // the mesh's second triangle is fine
};

class BadMesh : public ::testing::TestWithParam<BadMeshCase> {};

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr Color kBlack{0, 0, 0, 255};

// Triangle 0 is the bad one, triangle 1 covers (60..90, 60..90)'s lower left half.
Mesh with_bad(std::vector<Point> bad, std::vector<std::uint32_t> bad_indices = {0, 1, 2}) {
  Mesh m;
  m.vertices = std::move(bad);
  const auto base = std::uint32_t(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {{60, 60}, {90, 90}, {60, 90}});
  m.indices = std::move(bad_indices);
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  return m;
}

TEST_P(BadMesh, PaintsNothingHarmful) {
  const BadMeshCase& c = GetParam();
  const QImage image = filled(c.mesh, c.color);
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (!is_white(image, x, y)) ++dark;
  if (c.paints_the_good_triangle) {
    EXPECT_EQ(image.pixel(65, 85), qRgb(0, 0, 0));
    EXPECT_LE(dark, 30 * 31 / 2 + 31 * 2);  // the good triangle and its edge pixels only
  } else {
    EXPECT_EQ(dark, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadMesh,
    ::testing::Values(
        BadMeshCase{"empty", {}, kBlack, false},
        BadMeshCase{"transparent", with_bad({{0, 0}, {50, 0}, {0, 50}}), {0, 0, 0, 0}, false},
        BadMeshCase{"nan_vertex", with_bad({{0, 0}, {kNan, 0}, {0, 50}}), kBlack, true},
        BadMeshCase{"infinite_vertex", with_bad({{0, 0}, {kInf, 0}, {0, 50}}), kBlack, true},
        BadMeshCase{"beyond_placement", with_bad({{0, 0}, {3e38f, 0}, {0, 50}}), kBlack, true},
        BadMeshCase{"index_out_of_range", with_bad({{0, 0}, {50, 0}, {0, 50}}, {0, 1, 99}), kBlack,
                    true},
        BadMeshCase{"zero_area", with_bad({{0, 0}, {50, 50}, {25, 25}}), kBlack, true},
        BadMeshCase{"indices_not_a_multiple_of_three", with_bad({{0, 0}, {50, 0}, {0, 50}}, {7}),
                    kBlack, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MeshFill, OutsideTheDeviceOrAnEmptyMaskPaintsNothing) {
  const Mesh square = fan({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  const QImage off = filled(square, kBlack, kEverywhere, {{1, 1}, {500, 500}});
  const QImage empty_mask = filled(square, kBlack, {{2, 2}, {0, 5}});
  const QImage nan_mask = filled(square, kBlack, {{2, 2}, {kNan, 5}});
  for (const QImage* image : {&off, &empty_mask, &nan_mask})
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_TRUE(is_white(*image, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace gui
