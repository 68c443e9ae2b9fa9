// The self-checks' pixel probes and the overlay marker's rectangle.
#include <gtest/gtest.h>

#include "desktop/scene/board_fixture.hpp"
#include "desktop/scene/web/probes.hpp"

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

}  // namespace
}  // namespace scene
