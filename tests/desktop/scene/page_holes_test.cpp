// The covered runs of an annotation's coverage picture: what is cut out of a page window.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "desktop/scene/web/holes.hpp"

namespace scene::web {
namespace {

struct RunsCase {
  const char* name;
  std::vector<QRect> filled;  // painted opaque
  int alpha;                  // of the fill
  std::vector<gui::Bounds> runs;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of its raw bytes.
void PrintTo(const RunsCase& c, std::ostream* os) {
  *os << c.name;
}

gui::Bounds box(float x, float y, float w, float h) {
  return {{x, y}, {w, h}};
}

struct CoveredRuns : ::testing::TestWithParam<RunsCase> {};

TEST_P(CoveredRuns, AreTheCoveredPixelsOffsetByTheOrigin) {
  const RunsCase& c = GetParam();
  QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so without this fill stray alpha could count as
  // covered.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is read.
    QPainter p(&image);
    // Source mode replaces pixels instead of blending, so the alpha is exactly the case's value
    // even where rectangles overlap.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : c.filled) p.fillRect(r, QColor(0, 0, 0, c.alpha));
  }
  // The vectors are compared in order, top rows first and left to right: pixel (3, 4) comes back
  // at (103, 54).
  EXPECT_EQ(covered_runs(image, {100, 50}), c.runs);
}

// Coverage starts at alpha 128. A run grows down while the next row repeats its left edge and
// width; otherwise a new box begins.
INSTANTIATE_TEST_SUITE_P(
    Pictures, CoveredRuns,
    ::testing::Values(
        RunsCase{"nothing", {}, 255, {}},
        RunsCase{"one_pixel", {QRect(3, 4, 1, 1)}, 255, {box(103, 54, 1, 1)}},
        RunsCase{"a_block_grows_down", {QRect(2, 1, 5, 3)}, 255, {box(102, 51, 5, 3)}},
        RunsCase{"half_covered_counts", {QRect(0, 0, 2, 1)}, 128, {box(100, 50, 2, 1)}},
        RunsCase{"less_than_half_does_not", {QRect(0, 0, 2, 1)}, 127, {}},
        RunsCase{"two_runs_in_a_row",
                 {QRect(0, 0, 2, 2), QRect(5, 0, 3, 2)},
                 255,
                 {box(100, 50, 2, 2), box(105, 50, 3, 2)}},
        RunsCase{"a_wider_row_starts_anew",
                 {QRect(4, 0, 2, 2), QRect(3, 2, 4, 1)},
                 255,
                 {box(104, 50, 2, 2), box(103, 52, 4, 1)}},
        RunsCase{"to_the_right_edge", {QRect(17, 9, 3, 1)}, 255, {box(117, 59, 3, 1)}}));

}  // namespace
}  // namespace scene::web
