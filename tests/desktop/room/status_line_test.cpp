// The live room's status line laid out and painted offscreen: the dot's colour by state, and a
// long detail kept on one line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "desktop/app/assets.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/room/status_line.hpp"

namespace room {
namespace {

struct Panel {
  std::function<gui::AnyElement()> build;
  gui::AnyElement render(gui::Window&, gui::Context<Panel>&) { return build(); }
};

// The line in a dark panel `width` wide, drawn once.
struct Drawn {
  Drawn(std::function<gui::Div()> line, float width) : app({.manual_clock = true}) {
    app.set_assets(::app::assets());
    gui::WindowOptions o;
    o.size = {400, 200};
    auto handle = app.open_window<Panel>(o, [&](gui::Window&, gui::App& a) {
      return a.new_entity<Panel>([&](gui::Context<Panel>&) {
        return Panel{[line, width] {
          return gui::into_element(
              gui::div()
                  .size_full()
                  .bg(gui::rgb(0x1F2A36))
                  .child(gui::div().id("line").w(gui::px(width)).child(line())));
        }};
      });
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  // Pixels of exactly `rgb` inside the line.
  int count(std::uint32_t rgb) {
    const gui::Bounds box = *driver->bounds("line");
    int n = 0;
    for (float y = box.top() + 0.5f; y < box.bottom(); ++y)
      for (float x = box.left() + 0.5f; x < box.right(); ++x)
        if (driver->pixel({x, y}) == gui::rgb(rgb)) ++n;
    return n;
  }
  gui::App app;
  std::optional<gui::TestDriver> driver;
};

TEST(StatusLine, TheDotTakesTheColourOfItsState) {
  const std::uint32_t dots[] = {0xE0ABA6, 0x8FD0A8, 0x6B7884};
  const LineState states[] = {LineState::Problem, LineState::Good, LineState::None};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Drawn drawn([&] { return status_line("camera", "摄像头", "USB Camera", states[i], "状态"); },
                300);
    for (int j = 0; j < 3; ++j) {
      if (j == i)
        EXPECT_GT(drawn.count(dots[j]), 8) << j;  // the 7 px dot's inside
      else
        EXPECT_EQ(drawn.count(dots[j]), 0) << j;
    }
  }
}

TEST(StatusLine, ALongDetailStaysOnOneLineInsideThePanel) {
  auto line = [](std::string detail) {
    return [detail] { return status_line("volume", "麦克风", detail, LineState::Good, "正常"); };
  };
  Drawn short_detail(line("内置"), 180);
  Drawn long_detail(line("一个名字非常非常非常非常非常非常非常非常长的外接麦克风设备"), 180);
  const gui::Bounds a = *short_detail.driver->bounds("line");
  const gui::Bounds b = *long_detail.driver->bounds("line");
  EXPECT_EQ(b.size.height, a.size.height);
  EXPECT_EQ(b.size.width, 180);
  // Nothing of the detail is painted past the line's width.
  int painted_outside = 0;
  for (float y = b.top() + 0.5f; y < b.bottom(); ++y)
    for (float x = b.right() + 2.5f; x < 400; x += 2)
      if (long_detail.driver->pixel({x, y}) != gui::rgb(0x1F2A36)) ++painted_outside;
  EXPECT_EQ(painted_outside, 0);
}

}  // namespace
}  // namespace room
