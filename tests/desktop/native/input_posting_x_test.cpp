// Real pointer input posted to our own window on a private X server: the events arrive on the
// loop's next turns in their order, and the pointer is read back in the window's pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/native/window_steps.hpp"
#include "support/call/x_server.hpp"

namespace native {
namespace {

// The window's pointer events as they come, one letter each: m move, d press, u release.
struct Pad {
  std::string seen;
  gui::AnyElement render(gui::Window&, gui::Context<Pad>& cx) {
    return gui::into_element(
        gui::div()
            .id("pad")
            .size_full()
            .bg(gui::rgba(0xFFFFFFFF))
            .on_mouse_move(cx.listener(
                [](Pad& p, const gui::MouseMoveEvent&, gui::Window&, gui::Context<Pad>&) {
                  if (p.seen.empty() || p.seen.back() != 'm') p.seen += 'm';
                }))
            .on_mouse_down(gui::MouseButton::Left,
                           cx.listener([](Pad& p, const gui::MouseDownEvent&, gui::Window&,
                                          gui::Context<Pad>&) { p.seen += 'd'; }))
            .on_mouse_up(gui::MouseButton::Left,
                         cx.listener([](Pad& p, const gui::MouseUpEvent&, gui::Window&,
                                        gui::Context<Pad>&) { p.seen += 'u'; })));
  }
};

// Qt on the private X server (its platform is read when the first window opens).
void use_x(const testing_support::XServer& x) {
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
}

// Turns of the loop until `done` holds, or a deadline for a case that hangs: the X server's
// answers take their time on a loaded machine, and a turn with nothing to do is short.
void settle_until(gui::App& app, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    app.run_until_parked();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Whether the server shows the window: input posted before lands on the root window.
bool exposed(std::intptr_t window) {
  const QWidget* widget = QWidget::find(static_cast<WId>(window));
  return widget && widget->windowHandle() && widget->windowHandle()->isExposed();
}

TEST(PostedInputOnX, ADragArrivesInOrderAfterTheCallAndThePointerReadsBack) {
  testing_support::XServer x("1024x768x24");
  ASSERT_TRUE(x.ready());
  use_x(x);
  gui::App app({.manual_clock = true});
  gui::WindowOptions o;
  o.size = {300, 200};
  gui::Entity<Pad> pad;
  auto handle = app.open_window<Pad>(o, [&](gui::Window&, gui::App& a) {
    pad = a.new_entity<Pad>([](gui::Context<Pad>&) { return Pad{}; });
    return pad;
  });
  gui::TestDriver driver(app, handle);
  driver.draw();
  std::intptr_t window = 0;
  (void)app.update_window(handle,
                          [&](gui::Window& w, gui::App&) { window = window_native_handle(w); });
  ASSERT_NE(window, 0);
  settle_until(app, [&] { return exposed(window); });
  ASSERT_TRUE(exposed(window));

  EXPECT_EQ(post_drag(window + 1'000'000, 10, 10, 5, 5),
            std::optional<std::string>("window not found"));
  EXPECT_EQ(post_drag(0, 10, 10, 5, 5), std::optional<std::string>("window handle"));

  ASSERT_EQ(post_mouse_move(window, 40, 30), std::nullopt);
  settle_until(app, [&] {
    const auto p = cursor_in_window(window);
    return p && std::abs(p->x - 40) <= 1;
  });
  const auto at = cursor_in_window(window);
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, 40, 1);
  EXPECT_NEAR(at->y, 30, 1);

  app.update(pad, [](Pad& p, gui::Context<Pad>&) { p.seen.clear(); });
  ASSERT_EQ(post_drag(window, 50, 50, 100, 40), std::nullopt);
  EXPECT_EQ(app.read(pad).seen, "");  // nothing handled before the caller returns
  settle_until(app, [&] { return app.read(pad).seen.size() >= 4; });
  EXPECT_EQ(app.read(pad).seen, "mdmu");

  // The pointer left of the window reads a negative x.
  QWidget::find(static_cast<WId>(window))->move(300, 200);
  settle_until(app, [&] { return QWidget::find(static_cast<WId>(window))->pos().x() == 300; });
  ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "10", "10"}), 0);
  settle_until(app, [&] {
    const auto p = cursor_in_window(window);
    return p && p->x < 0;
  });
  const auto left = cursor_in_window(window);
  ASSERT_TRUE(left);
  EXPECT_LT(left->x, 0);
}

// Where the presses and releases of the window's pointer land.
struct Spots {
  std::vector<gui::Point> downs, ups;
  gui::AnyElement render(gui::Window&, gui::Context<Spots>& cx) {
    return gui::into_element(
        gui::div()
            .size_full()
            .bg(gui::rgba(0xFFFFFFFF))
            .on_mouse_down(gui::MouseButton::Left,
                           cx.listener([](Spots& s, const gui::MouseDownEvent& e, gui::Window&,
                                          gui::Context<Spots>&) { s.downs.push_back(e.position); }))
            .on_mouse_up(gui::MouseButton::Left,
                         cx.listener([](Spots& s, const gui::MouseUpEvent& e, gui::Window&,
                                        gui::Context<Spots>&) { s.ups.push_back(e.position); })));
  }
};

TEST(WindowSteps, TheDragsLandWhereTheStepsSay) {
  EXPECT_EQ(corner_press({1000, 720}), (PostedDrag{952, 672, 0, 0}));
  EXPECT_EQ(edge_drag_left({400, 300}), (PostedDrag{402, 300, -200, 0}));
  EXPECT_EQ(drag_between({10, 20}, {110, 5}), (PostedDrag{10, 20, 100, -15}));

  testing_support::XServer x("1280x1024x24");
  ASSERT_TRUE(x.ready());
  use_x(x);
  gui::App app({.manual_clock = true});
  gui::WindowOptions o;
  o.size = {1000, 720};
  gui::Entity<Spots> spots;
  auto handle = app.open_window<Spots>(o, [&](gui::Window&, gui::App& a) {
    spots = a.new_entity<Spots>([](gui::Context<Spots>&) { return Spots{}; });
    return spots;
  });
  gui::TestDriver driver(app, handle);
  driver.draw();
  std::intptr_t window = 0;
  (void)app.update_window(handle,
                          [&](gui::Window& w, gui::App&) { window = window_native_handle(w); });
  settle_until(app, [&] { return exposed(window); });
  ASSERT_TRUE(exposed(window));

  ASSERT_TRUE(step_corner_press(app, handle));
  settle_until(app, [&] { return !app.read(spots).ups.empty(); });
  ASSERT_EQ(app.read(spots).downs.size(), 1u);
  EXPECT_NEAR(app.read(spots).downs[0].x, 952, 1);
  EXPECT_NEAR(app.read(spots).downs[0].y, 672, 1);

  app.update(spots, [](Spots& s, gui::Context<Spots>&) { s = Spots{}; });
  ASSERT_TRUE(step_edge_drag_left(app, handle, {400, 300}));
  settle_until(app, [&] { return !app.read(spots).ups.empty(); });
  ASSERT_EQ(app.read(spots).downs.size(), 1u);
  EXPECT_NEAR(app.read(spots).downs[0].x, 402, 1);
  EXPECT_NEAR(app.read(spots).ups[0].x, 202, 1);
  EXPECT_NEAR(app.read(spots).ups[0].y, 300, 1);

  app.close_window(handle);
  EXPECT_EQ(step_corner_press(app, handle).error(), "window not found");
}

}  // namespace
}  // namespace native
