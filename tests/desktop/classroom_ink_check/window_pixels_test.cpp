// The window's pixels in a rectangle of logical pixels: synthetic captures at scale 1 and 1.5
// whose every pixel names its own column and row, cut at the picture's edges, and a real
// offscreen window read from memory without a file left behind.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "desktop/classroom_ink_check/window_pixels.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/native/capture.hpp"

namespace classroom_ink_check {
namespace {

// A capture of `width` × `height` device pixels whose pixel (x, y) is (x, y, 7).
native::WindowCapture numbered(int width, int height, float scale, int top_inset = 0) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x, y, 7, 255));
  return {image, scale, top_inset};
}

struct Span {
  int x0, y0, columns, rows;  // device pixels expected; columns or rows 0: an empty list
};

TEST(WindowPixels, RectanglesInDevicePixelsCutToThePicture) {
  const float nan = std::nanf("");
  const struct {
    const char* what;
    native::WindowCapture capture;
    native::LogicalRect rect;
    Span expected;
  } cases[] = {
      {"scale 1", numbered(30, 20, 1), {2, 3, 4, 5}, {2, 3, 4, 5}},
      {"scale 1.5: 1.5 times the pixels each way",
       numbered(45, 30, 1.5f),
       {2, 2, 4, 4},
       {3, 3, 6, 6}},
      {"fractions cut toward zero", numbered(45, 30, 1.5f), {1, 1, 3, 3}, {1, 1, 4, 4}},
      {"past the right edge", numbered(30, 20, 1), {26, 1, 10, 2}, {26, 1, 4, 2}},
      {"past the bottom edge", numbered(30, 20, 1), {1, 17, 2, 10}, {1, 17, 2, 3}},
      {"a negative start counts from 0", numbered(30, 20, 1), {-5, -2, 3, 2}, {0, 0, 3, 2}},
      {"rows above the content", numbered(30, 24, 1, 4), {1, 0, 2, 2}, {1, 4, 2, 2}},
      {"zero width", numbered(30, 20, 1), {2, 3, 0, 5}, {0, 0, 0, 0}},
      {"zero height", numbered(30, 20, 1), {2, 3, 4, 0}, {0, 0, 0, 0}},
      {"a start past the right end", numbered(30, 20, 1), {40, 3, 4, 5}, {0, 0, 0, 0}},
      {"a start past the bottom end", numbered(30, 20, 1), {2, 25, 4, 5}, {0, 0, 0, 0}},
      {"NaN as 0", numbered(30, 20, 1), {nan, 1, 2, nan}, {0, 0, 0, 0}},
      {"a huge size held at the picture",
       numbered(30, 20, 1),
       {28, 18, std::numeric_limits<float>::infinity(), 1e30f},
       {28, 18, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rgb> got = pixels_in(c.capture, c.rect);
    const Span& e = c.expected;
    ASSERT_EQ(got.size(), static_cast<std::size_t>(e.columns * e.rows));
    for (int r = 0; r < e.rows; ++r) {
      for (int k = 0; k < e.columns; ++k) {
        const Rgb p = got[static_cast<std::size_t>(r * e.columns + k)];
        ASSERT_EQ(
            p, (Rgb{static_cast<std::uint8_t>(e.x0 + k), static_cast<std::uint8_t>(e.y0 + r), 7}))
            << "row " << r << " column " << k;
      }
    }
  }
}

// A 200 × 100 window: a blue square of 40 at (20, 10) on white.
struct Swatch {
  gui::AnyElement render(gui::Window&, gui::Context<Swatch>&) {
    return gui::into_element(gui::div()
                                 .size_full()
                                 .bg(gui::rgba(0xFFFFFFFF))
                                 .child(gui::div()
                                            .absolute()
                                            .left(gui::px(20))
                                            .top(gui::px(10))
                                            .size(gui::px(40))
                                            .bg(gui::rgba(0x6496C8FF))));
  }
};

TEST(WindowPixels, AWindowIsReadFromMemoryAndNoFileIsLeft) {
  namespace fs = std::filesystem;
  gui::App app({.manual_clock = true});
  gui::WindowOptions o;
  o.size = {200, 100};
  auto handle = app.open_window<Swatch>(o, [](gui::Window&, gui::App& a) {
    return a.new_entity<Swatch>([](gui::Context<Swatch>&) { return Swatch{}; });
  });
  gui::TestDriver driver(app, handle);
  driver.draw();
  gui::Window* window = driver.window();
  ASSERT_NE(window, nullptr);
  // From the blue square's lower right part into the white beside it.
  const auto pixels = window_pixels(*window, {50, 40, 20, 1});
  ASSERT_TRUE(pixels.has_value());
  const auto s = static_cast<std::size_t>(std::floor(20 * window->scale_factor()));
  ASSERT_EQ(pixels->size(), s);
  EXPECT_EQ(pixels->front(), (Rgb{0x64, 0x96, 0xC8}));
  EXPECT_EQ(pixels->back(), (Rgb{0xFF, 0xFF, 0xFF}));
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("pelu-ink-check-")) << entry.path();
}

}  // namespace
}  // namespace classroom_ink_check
