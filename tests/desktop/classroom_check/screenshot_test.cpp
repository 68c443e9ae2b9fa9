// The check window's screenshot: the window's own frame written as a PNG in this process (no
// other program is run), false for a path it must not write and off a display server for the
// screen's area.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>

#include "core/control/temp_folder.hpp"
#include "desktop/classroom_check/screenshot.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"

namespace classroom_check {
namespace {

namespace fs = std::filesystem;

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

TEST(Screenshot, TheWindowsOwnFrameAndNothingForPathsItMustNotWrite) {
  TempFolder folder;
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

  const fs::path shot = folder.path() / "classroom-tiles-reward.png";
  ASSERT_TRUE(save_screenshot(*window, shot.string()));
  const QImage image(QString::fromStdString(shot.string()));
  ASSERT_FALSE(image.isNull());
  const float s = window->scale_factor();
  EXPECT_EQ(image.width(), static_cast<int>(200 * s));
  const auto at = [&](float x, float y) {
    return image.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s)).rgb() & 0xFFFFFFu;
  };
  EXPECT_EQ(at(40, 30), 0x6496C8u);
  EXPECT_EQ(at(100, 80), 0xFFFFFFu);

  const struct {
    std::string path;
    const char* why;
  } refused[] = {
      {shot.string() + std::string("\0.png", 5), "a NUL byte"},
      {"", "no path"},
      {(folder.path() / "missing" / "shot.png").string(), "a folder that is not there"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(save_screenshot(*window, r.path)) << r.why;
    EXPECT_FALSE(save_screen_area(*window, r.path)) << r.why;
  }
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));
  // Offscreen there is no display server to grab the screen's area from.
  EXPECT_FALSE(save_screen_area(*window, (folder.path() / "screen.png").string()));
  EXPECT_FALSE(fs::exists(folder.path() / "screen.png"));
}

}  // namespace
}  // namespace classroom_check
