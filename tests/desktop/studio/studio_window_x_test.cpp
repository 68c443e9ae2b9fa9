// The studio window as the program opens it for "--studio" (its start flags, run step and
// content starter), on a private X server: the page of the built-in PDF, a pen stroke, a page
// turned with "right" and the stress strokes, each read back from the X server's own picture;
// and the client program itself showing the page there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <X11/Xatom.h>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/on_exit.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/app/arguments.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/native/call/bridge.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/studio/studio.hpp"
#include "integration/shell/run_program.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_server.hpp"

namespace studio::testing {
namespace {

constexpr std::uint32_t kPen = 0xD36555;
constexpr std::uint32_t kPot = 0xD1B38D;  // the pot drawn on the test PDF's first page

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

// Lets Qt put the last frame on the X server (it paints the surface from its event loop), in a
// bounded number of rounds rather than a time; what the server then holds.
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

bool close_to(std::uint32_t p, std::uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>(p >> shift & 0xFF);
    const int b = static_cast<int>(want >> shift & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

std::size_t count_close(const std::vector<std::uint32_t>& pixels, std::uint32_t want) {
  return static_cast<std::size_t>(
      std::ranges::count_if(pixels, [&](std::uint32_t p) { return close_to(p, want, 16); }));
}

gui::Bounds whole(gui::Bounds b) {
  return {{std::floor(b.left()), std::floor(b.top())},
          {std::floor(b.size.width), std::floor(b.size.height)}};
}

// The top-level window named `title` (as its _NET_WM_NAME), or 0.
::Window window_named(Display* display, const std::string& title) {
  XSync(display, False);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  ::Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, children[i], name, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &value) == Success &&
        value != nullptr) {
      if (std::string(reinterpret_cast<char*>(value), items) == title) found = children[i];
      XFree(value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST(StudioWindowOnX, TheClientProgramShowsTheTestPdfsFirstPageOnTheXServer) {
  testing_support::XServer x("1400x1000x24");
  ASSERT_TRUE(x.ready());
  TempFolder root;
  auto env = scratch_environment(root.path(), "xcb");
  env["DISPLAY"] = x.name();
  env["QT_XCB_GL_INTEGRATION"] = "none";
  std::size_t pot = 0;
  bool shown = false;
  const Finished run =
      run_program(PELUCLASS_PATH, {"--studio"}, env, [&](const Finished& so_far, pid_t pid) {
        if (shown || so_far.err.find("PDF_LOADED_OK: 4 pages") == std::string::npos) return;
        shown = true;
        // The page renders in the background after the open: looked for in bounded rounds.
        for (int round = 0; round < 500 && pot <= 200; ++round) {
          if (const ::Window w = window_named(x.display(), "PeluClass · 原生媒体实验室")) {
            XWindowAttributes a{};
            XGetWindowAttributes(x.display(), w, &a);
            if (a.map_state == IsViewable)
              pot = count_close(x_pixels(x.display(), static_cast<std::intptr_t>(w),
                                         {{0, 0}, {float(a.width), float(a.height)}}),
                                kPot);
          }
          std::this_thread::sleep_for(
              std::chrono::milliseconds(20));  // the program draws meanwhile
        }
        ::kill(pid, SIGTERM);
      });
  EXPECT_TRUE(shown) << run.err;
  EXPECT_GT(pot, 200u) << run.err;
  EXPECT_NE(run.err.find("GUI_PAINT_OK: native canvas rendered"), std::string::npos) << run.err;
}

TEST(StudioWindowOnX, ThePageAStrokeATurnedPageAndTheStressStrokesReachTheXServer) {
  testing_support::XServer x("1400x1000x24");
  ASSERT_TRUE(x.ready());
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The window paints by raster; the GLX integration plugin only adds an allocation it never
  // frees once unloaded.
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  // As the program hands it in for "--studio": over the window's own call host.
  std::optional<gui::Entity<Studio>> opened;
  app::set_content_starter(
      app::RootContent::Studio,
      [&](const app::Arguments&, gui::Window& window, gui::App& a) -> std::optional<gui::AnyView> {
        opened = open_studio(
            window, a,
            host_calls(native::call::rtc_create_host(native::window_native_handle(window))), false);
        return gui::AnyView(*opened);
      });
  const app::Arguments arguments = {"peluclass", "--studio"};
  const app::StartFlags flags = app::read_start_flags(arguments);
  {
    gui::App app({.manual_clock = true});
    // The studio's handle goes before its app, however the case ends.
    const base::OnExit forget{[&] { opened.reset(); }};
    app.set_assets(::app::assets());
    const app::MainWindowRun run = app::run_main_window(flags, arguments, app);
    gui::TestDriver driver(app, run.window);
    // The PDF opens and its first page renders in the background; the first frame fits the board.
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(app.run_until_idle());
      ASSERT_TRUE(driver.draw());
    }
    ASSERT_TRUE(opened);
    const Studio& studio = app.read(*opened);
    const Board& board = app.read(studio.board);
    ASSERT_TRUE(board.pdf) << board.status;
    ASSERT_TRUE(board.page_cached(0));
    std::intptr_t native = 0;
    (void)app.update_window(run.window, [&](gui::Window& w, gui::App&) {
      native = native::window_native_handle(w);
      EXPECT_EQ(w.title(), "PeluClass · 原生媒体实验室");
    });
    ASSERT_NE(native, 0);
    std::string dump = driver.dump();
    for (const char* id : {"#studio-root", "#sidebar", "#rtc-join", "#rtc-status", "#page-label",
                           "#stress", "#zoom-label"})
      EXPECT_NE(dump.find(id), std::string::npos) << id << "\n" << dump;
    EXPECT_EQ(gui::testing::text_in_dump(dump, "page-label"), "1 / 4");

    // The board's canvas on the X server is the frame drawn, and it holds the first page's pot.
    const gui::Bounds canvas = whole({board.canvas_origin, board.canvas_size});
    ASSERT_GT(canvas.size.width, 300);
    const std::vector<std::uint32_t> first = shown_on_x(x.display(), native, driver, canvas);
    ASSERT_EQ(first, frame_pixels(driver, canvas)) << "the first frame never reached the X server";
    EXPECT_GT(count_close(first, kPot), 200u);
    EXPECT_EQ(count_close(first, kPen), 0u);

    // A pen stroke across the page, in the pen colour along its length on the X server.
    const gui::Point from{board.canvas_origin.x + 150, board.canvas_origin.y + 200};
    driver.mouse_down(from);
    for (int i = 1; i <= 40; ++i)
      driver.mouse_move({from.x + 5.0f * float(i), from.y}, gui::MouseButton::Left);
    driver.mouse_up({from.x + 200, from.y});
    ASSERT_TRUE(driver.draw());
    EXPECT_EQ(app.read(studio.board).model.doc().strokes.size(), 1u);
    const gui::Bounds line{{from.x + 10, from.y - 1}, {180, 3}};
    const std::vector<std::uint32_t> stroke = shown_on_x(x.display(), native, driver, line);
    ASSERT_EQ(stroke, frame_pixels(driver, line)) << "the stroke never reached the X server";
    for (int at : {0, 90, 179})
      EXPECT_TRUE(close_to(stroke[180 + static_cast<std::size_t>(at)], kPen, 40))
          << at << " " << std::hex << stroke[180 + static_cast<std::size_t>(at)];

    // "right" turns to page 2: its picture replaces the first page's on the X server.
    driver.key_down("right");
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(app.run_until_idle());
      ASSERT_TRUE(driver.draw());
    }
    EXPECT_EQ(gui::testing::text_in_dump(driver.dump(), "page-label"), "2 / 4");
    EXPECT_TRUE(app.read(studio.board).page_cached(1));
    const std::vector<std::uint32_t> second = shown_on_x(x.display(), native, driver, canvas);
    ASSERT_EQ(second, frame_pixels(driver, canvas)) << "the turned page never reached the X server";
    EXPECT_NE(second, first);
    EXPECT_EQ(count_close(second, kPen), 0u);  // the stroke stays on page 1

    // "添加 100 笔测试" fills page 2 with strokes, drawn on the X server as well.
    const auto sidebar = driver.bounds(gui::ElementId("sidebar"));
    ASSERT_TRUE(sidebar);
    driver.scroll({sidebar->origin.x + 100, sidebar->origin.y + 200}, {0, -600});
    ASSERT_TRUE(driver.draw());
    ASSERT_TRUE(driver.click(gui::ElementId("stress")));
    app.run_until_parked();
    ASSERT_TRUE(driver.draw());
    EXPECT_EQ(gui::testing::text_in_dump(driver.dump(), "board-counts"), "100 笔  /  8000 点");
    const std::vector<std::uint32_t> stressed = shown_on_x(x.display(), native, driver, canvas);
    ASSERT_EQ(stressed, frame_pixels(driver, canvas)) << "the strokes never reached the X server";
    EXPECT_NE(stressed, second);
    EXPECT_TRUE(driver.save_png(std::string(PELU_BINARY_DIR) + "/studio-window-x.png"));

    app.close_window(run.window);
    ASSERT_TRUE(app.run_until_idle());
  }
}

}  // namespace
}  // namespace studio::testing
