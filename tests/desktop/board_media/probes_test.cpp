// The self-checks' pixel probes and the overlay marker's rectangle.
#include <gtest/gtest.h>

#include "desktop/scene/board_fixture.hpp"
#include "desktop/scene/web/probes.hpp"
#include "desktop/scene/web/see_through.hpp"

namespace scene {
namespace {

TEST(Probes, ColourCountToleranceIsInclusive) {
  QImage image(4, 2, QImage::Format_RGBA8888);
  image.fill(Qt::black);
  image.setPixel(0, 1, qRgb(0x4B, 0x7E, 0xB1));  // every channel 24 away
  image.setPixel(1, 1, qRgb(0x4C, 0x66, 0x99));  // red 25 away
  image.setPixel(2, 1, qRgb(0x33, 0x66, 0x99));
  EXPECT_EQ(web::count_color_pixels(0, 4, 1, image, 0x336699), 2u);
  EXPECT_EQ(web::count_color_pixels(1, 2, 1, image, 0x336699), 0u);
  // A band outside the image counts nothing.
  EXPECT_EQ(web::count_color_pixels(0, 5, 1, image, 0x336699), 0u);
  EXPECT_EQ(web::count_color_pixels(0, 4, 2, image, 0x336699), 0u);
}

TEST(Probes, WindowPixelAndOverlayRects) {
  testing::BoardFixture f;
  std::optional<web::Rgb> inside, outside;
  std::vector<gui::Bounds> rects;
  (void)f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
    inside = web::window_pixel(w, 10, 10);
    outside = web::window_pixel(w, 1301, 10);
    w.with_content_mask(gui::Bounds{{0, 0}, {100, 100}}, [&] {
      web::register_overlay_rect(rects, gui::Bounds{{80, 90}, {50, 50}}, w);
      web::register_overlay_rect(rects, gui::Bounds{{100, 0}, {10, 10}}, w);  // outside the mask
    });
  });
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, (web::Rgb{0x24, 0x28, 0x2D}));  // the board's own colour
  EXPECT_FALSE(outside);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].size.width, 20);
  EXPECT_FLOAT_EQ(rects[0].size.height, 10);
}

// A window whose rounded bottom corners are clear: only pixels outside those squares and below
// the caption rows let the desktop through.
TEST(Probes, SeeThroughPixelsSkipTheCaptionAndTheBottomCornerSquares) {
  struct Case {
    const char* name;
    float scale;
    int top_inset;
    std::vector<std::pair<int, int>> clear;  // (x, y) with alpha 0
    std::uint64_t expected;
  };
  // 200 × 120 pixels; at scale 1 the corner squares are 12 wide, at 1.5 they are 18.
  const std::vector<Case> cases = {
      {"opaque", 1, 0, {}, 0},
      {"inside both corner squares", 1, 0, {{0, 119}, {11, 108}, {199, 119}, {188, 108}}, 0},
      {"bottom row away from the corners", 1, 0, {{12, 119}}, 1},
      {"just above the left square", 1, 0, {{0, 107}}, 1},
      {"just left of the right square", 1, 0, {{187, 119}}, 1},
      {"caption rows", 1, 30, {{100, 0}, {5, 29}}, 0},
      {"first row below the caption", 1, 30, {{100, 30}}, 1},
      {"scale 1.5: 18-pixel squares", 1.5F, 0, {{17, 102}, {182, 119}}, 0},
      {"scale 1.5: just past the square", 1.5F, 0, {{18, 119}, {181, 119}}, 2},
      {"top corners are not spared", 1, 0, {{0, 0}, {199, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image(200, 120, QImage::Format_RGBA8888);
    image.fill(QColor(40, 80, 120, 255));
    for (const auto& [x, y] : c.clear) image.setPixelColor(x, y, QColor(40, 80, 120, 0));
    native::WindowCapture capture{image, c.scale, c.top_inset};
    EXPECT_EQ(web::see_through_pixel_count(capture), c.expected);
  }
  // A pixel that is only partly transparent counts as well.
  QImage image(50, 50, QImage::Format_RGBA8888);
  image.fill(QColor(0, 0, 0, 255));
  image.setPixelColor(25, 25, QColor(0, 0, 0, 254));
  EXPECT_EQ(web::see_through_pixel_count(native::WindowCapture{image, 1, 0}), 1u);
}

TEST(Probes, SeeThroughOfARealWindowIsCounted) {
  testing::BoardFixture f;
  std::optional<std::uint64_t> count;
  (void)f.app.update_window(
      f.handle, [&](gui::Window& w, gui::App&) { count = web::see_through_pixel_count(w); });
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 0u);
}

}  // namespace
}  // namespace scene
