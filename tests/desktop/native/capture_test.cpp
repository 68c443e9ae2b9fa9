// Our window captured in memory, colours counted in a region of it, a PNG written only where asked,
// and logical points in device pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/native/wexa.h"

namespace native {
namespace {

// A 200 × 100 window: a (100, 150, 200) square of 40 at (20, 10) on white.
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

WindowCapture picture(int w, int h, float scale, int top) {
  QImage image(w, h, QImage::Format_RGBA8888);
  image.fill(QColor(100, 150, 200));
  return {image, scale, top};
}

TEST(Capture, ColourToleranceAndTheRectangleRule) {
  const WindowCapture c = picture(100, 80, 1, 0);
  const struct {
    std::uint32_t rgb;
    LogicalRect rect;
    std::uint64_t count;
  } cases[] = {
      {0x7C96B0, {0, 0, 10, 10}, 100},   // 124, 150, 176: every channel within 24
      {0x7D96B0, {0, 0, 10, 10}, 0},     // red 125 is 25 away
      {0x6496C8, {95, 75, 10, 10}, 25},  // partly outside: cut to the picture
      {0x6496C8, {200, 0, 10, 10}, 0},   // wholly outside
      {0x6496C8, {-5, 0, 10, 1}, 10},    // a negative start is taken as 0
      {0x6496C8, {0, 0, 0, 10}, 0},      // empty
  };
  for (const auto& c2 : cases)
    EXPECT_EQ(count_color_pixels(c, c2.rect, c2.rgb), c2.count) << c2.rgb;
  // At scale 1.5 with 31 rows above the content: logical (0, 0) is pixel row 31.
  WindowCapture scaled = picture(150, 150, 1.5f, 31);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 150; ++x) scaled.image.setPixelColor(x, y, Qt::black);
  EXPECT_EQ(count_color_pixels(scaled, {0, 0, 2, 2}, 0x6496C8), 9u);  // ⌊3⌋ × ⌊3⌋ from row 31
  EXPECT_EQ(count_color_pixels(scaled, {0, 0, 2, 2}, 0x000000), 0u);
}

TEST(Capture, DevicePointsRoundHalfUp) {
  EXPECT_EQ(device_point(10.2, 20.1, 1.5), (DevicePoint{15, 30}));
  EXPECT_EQ(device_point(1, 1, 1.5), (DevicePoint{2, 2}));  // 1.5 + 0.5
  EXPECT_EQ(device_point(0.3, 0, 1), (DevicePoint{0, 0}));
}

TEST(Capture, TheWindowInMemoryAndAPngOnlyWhereAsked) {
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
  const auto capture = capture_window_image(*window);
  ASSERT_TRUE(capture);
  EXPECT_GT(capture->scale, 0);
  const auto inside = window_region_has_color(*window, {20, 10, 40, 40}, 0x6496C8);
  ASSERT_TRUE(inside);
  const double device = 40 * capture->scale;
  EXPECT_NEAR(static_cast<double>(*inside), device * device, 4 * device);
  EXPECT_EQ(window_region_has_color(*window, {100, 60, 50, 30}, 0x6496C8), 0u);

  TempFolder temp;
  const auto path = temp.path() / "shot.png";
  ASSERT_TRUE(save_window_capture(*window, path));
  EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), capture->image.size());
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(temp.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left beside it

  // The C entry: our own window's handle and a path; anything else writes nothing.
  const auto id = static_cast<std::intptr_t>(window->native_widget()->winId());
  const auto entry = temp.path() / "entry.png";
  EXPECT_EQ(wexa_capture_window(id, entry.c_str()), 1);
  EXPECT_EQ(QImage(QString::fromStdString(entry.string())).size(), capture->image.size());
  const auto elsewhere = temp.path() / "none.png";
  const auto missing_folder = temp.path() / "missing" / "x.png";
  const struct {
    const char* name;
    std::intptr_t window;
    const char* path;
  } refused[] = {
      {"no window", 0, elsewhere.c_str()},
      {"not one of ours", id + 0x100000, elsewhere.c_str()},
      {"no path", id, nullptr},
      {"an empty path", id, ""},
      {"a folder that does not exist", id, missing_folder.c_str()},
  };
  for (const auto& r : refused) EXPECT_EQ(wexa_capture_window(r.window, r.path), 0) << r.name;
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  EXPECT_FALSE(save_window_capture(*window, std::filesystem::path(std::string("a\0b.png", 7))));
}

}  // namespace
}  // namespace native
