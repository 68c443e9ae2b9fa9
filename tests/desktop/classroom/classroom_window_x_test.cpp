// The classroom check window as the program opens it (its start flags, run step and content
// starter), on a private X server: its parts read through the element tree, a page
// turned from the bottom bar, and the label read back from the X server's own picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/app/assets.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom_check/smoke.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/native/window_handle.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_server.hpp"

namespace classroom::testing {
namespace {

// The window's pixels inside `area` as the X server holds them (0xRRGGBB each).
std::vector<std::uint32_t> x_pixels(Display* display, std::intptr_t window, gui::Bounds area) {
  XSync(display, False);
  XImage* image = XGetImage(display, static_cast<::Window>(window), static_cast<int>(area.left()),
                            static_cast<int>(area.top()), static_cast<unsigned>(area.size.width),
                            static_cast<unsigned>(area.size.height), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> out;
  if (image == nullptr) return out;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return out;
}

// The same area of the frame the window drew last.
std::vector<std::uint32_t> frame_pixels(gui::TestDriver& driver, gui::Bounds area) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < static_cast<int>(area.size.height); ++y)
    for (int x = 0; x < static_cast<int>(area.size.width); ++x) {
      const gui::Color c =
          driver.pixel({area.left() + static_cast<float>(x), area.top() + static_cast<float>(y)});
      out.push_back(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    }
  return out;
}

// Lets the window put its frame on the X server: Qt paints the surface from its event loop.
// Gives up after a bounded number of rounds rather than after a time.
std::vector<std::uint32_t> shown_on_x(Display* display, std::intptr_t window,
                                      gui::TestDriver& driver, gui::Bounds area) {
  const std::vector<std::uint32_t> drawn = frame_pixels(driver, area);
  std::vector<std::uint32_t> seen;
  for (int round = 0; round < 400; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    seen = x_pixels(display, window, area);
    if (seen == drawn) break;
  }
  return seen;
}

TEST(ClassroomWindowOnX, TheCheckWindowShowsItsPartsAndTurnsAPageOnScreen) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The window paints by raster; the GLX integration plugin only adds an allocation it never
  // frees once unloaded.
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  // The program's content for the flag, less the driver, which would post input of its own.
  app::set_content_starter(
      app::RootContent::ClassroomCheck,
      [](const app::Arguments&, gui::Window&, gui::App& a) -> std::optional<gui::AnyView> {
        auto media =
            a.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
              return call_session::MediaSession(cx, call_session::MediaServices{});
            });
        return gui::AnyView(classroom_check::new_check_view(media, a));
      });
  const app::Arguments arguments = {"peluclass", "--classroom-ui-smoke"};
  const app::StartFlags flags = app::read_start_flags(arguments);
  {
    gui::App app({.manual_clock = true});
    app.set_assets(::app::assets());
    // The program's own run step: its fonts, keys, window and content.
    const app::MainWindowRun run = app::run_main_window(flags, arguments, app);
    const auto window = run.window;
    gui::TestDriver driver(app, window);
    // The frame the program shows once it waits, as it drew it on its own: the tool column is
    // whole in it, placed without the board's height from an earlier frame.
    app.run_until_parked();
    std::uint64_t frames = 0;
    (void)app.update_window(window, [&](gui::Window& w, gui::App&) { frames = w.frame_count(); });
    EXPECT_EQ(frames, 1u);
    {
      const auto column = driver.bounds(gui::ElementId("tool-column"));
      const auto board_area = driver.bounds(gui::ElementId("object-drop-target"));
      ASSERT_TRUE(column && board_area);
      EXPECT_GT(column->size.height, 300);
      EXPECT_NEAR(column->origin.y - board_area->origin.y,
                  classroom::tool_column_top(board_area->size.height), 0.5);
    }
    ASSERT_TRUE(driver.draw());
    std::intptr_t native = 0;
    (void)app.update_window(
        window, [&](gui::Window& w, gui::App&) { native = native::window_native_handle(w); });
    ASSERT_NE(native, 0);

    const std::string dump = driver.dump();
    for (const char* id :
         {"#classroom-root", "#classroom-header", "#back", "#object-board", "#classroom-bottom-bar",
          "#board-prev", "#board-next", "#page-label", "#zoom-in", "#zoom-out", "#status-line"})
      EXPECT_NE(dump.find(id), std::string::npos) << id << "\n" << dump;
    EXPECT_NE(dump.find("课堂界面检查"), std::string::npos);
    const auto label = driver.bounds(gui::ElementId("page-label"));
    ASSERT_TRUE(label);
    // Wide enough for "2–3 / 20 页" as well, so both labels lie inside one area.
    const gui::Bounds area{{std::floor(label->left()), std::floor(label->top())},
                           {std::ceil(label->size.width) + 24, std::ceil(label->size.height)}};
    const std::vector<std::uint32_t> first = shown_on_x(x.display(), native, driver, area);
    ASSERT_EQ(first, frame_pixels(driver, area)) << "the first frame never reached the X server";
    // Drawn text: the label is not one flat colour.
    EXPECT_GT(std::ranges::count_if(first, [&](std::uint32_t p) { return p != first.front(); }),
              20);

    ASSERT_TRUE(driver.click(gui::ElementId("board-next")));
    ASSERT_TRUE(driver.draw());
    EXPECT_NE(driver.dump().find("\"2 / 20 页\""), std::string::npos);
    const std::vector<std::uint32_t> second = shown_on_x(x.display(), native, driver, area);
    EXPECT_EQ(second, frame_pixels(driver, area)) << "the turned page never reached the X server";
    EXPECT_NE(second, first);

    app.close_window(window);
    ASSERT_TRUE(app.run_until_idle());
  }
}

}  // namespace
}  // namespace classroom::testing
