// Windows: handles, close hooks, synchronous frames, several windows.
#include <gtest/gtest.h>

#include <QWidget>
#include <type_traits>

#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;

AnyElement plain(Window&, Context<Root>&) {
  return into_element(div().size_full().bg(rgb(0xFFFFFF)));
}

// Handles are typed: a root builder must give the window's own view type, and only the framework
// makes a handle from a bare id.
struct OtherView {
  // A complete view of its own, so that the failed check below can only come from the type
  // mismatch.
  AnyElement render(Window&, Context<OtherView>&) { return into_element(div()); }
};
using BuildsRoot = Entity<Root> (*)(Window&, App&);
using BuildsOther = Entity<OtherView> (*)(Window&, App&);
static_assert(RootBuilder<BuildsRoot, Root>);
static_assert(!RootBuilder<BuildsOther, Root>);
// is_constructible_v also respects access, so a constructor that only friends can reach counts as
// absent here.
static_assert(!std::is_constructible_v<Entity<Root>, App*, EntityId>);
static_assert(!std::is_constructible_v<WeakEntity<Root>, App*, EntityId>);

TEST(Window, HandleFailsDuringItsOwnUpdateAndAfterClose) {
  Harness h(plain);
  auto outer = h.handle.update(h.app, [&](Root&, Window&, Context<Root>&) {
    // The window is already being updated, so the nested call returns an error instead of running
    // its callback. The outer update is not disturbed and still returns 2.
    auto inner = h.handle.update(h.app, [](Root&, Window&, Context<Root>&) { return 1; });
    EXPECT_FALSE(inner.has_value());
    EXPECT_EQ(inner.error(), "window not found");
    return 2;
  });
  ASSERT_TRUE(outer.has_value());
  EXPECT_EQ(*outer, 2);
  h.app.close_window(h.handle);
  auto after = h.app.update_window(h.handle, [](Window&, App&) {});
  ASSERT_FALSE(after.has_value());
  // The error is the same as for a nested update, so its text does not tell a busy window from a
  // closed one.
  EXPECT_EQ(after.error(), "window not found");
  EXPECT_TRUE(h.app.windows().empty());
}

TEST(Window, ShouldCloseMayRefuseAndClosedHookRuns) {
  Harness h(plain);
  bool allow = false, closed = false;
  (void)h.app.update_window(h.handle, [&](Window& w, App&) {
    // The hook reads allow by reference, so one installed hook refuses the first close and accepts
    // the second.
    w.on_should_close([&](Window&, App&) { return allow; });
    w.on_closed([&](App&) { closed = true; });
  });
  QWidget* widget = h.d().window()->native_widget();
  // Closing the Qt widget itself, not calling close_window, is what brings the should-close hook
  // into play.
  widget->close();
  h.app.run_until_parked();
  EXPECT_FALSE(closed);
  EXPECT_EQ(h.app.windows().size(), 1u);
  allow = true;
  widget->close();
  h.app.run_until_parked();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(h.app.windows().empty());
}

TEST(Window, RemoveWindowDuringItsUpdateClosesAfterIt) {
  Harness h(plain);
  (void)h.app.update_window(h.handle, [&](Window& w, App& app) {
    w.remove_window();
    // Removal is deferred while the callback runs: the window is still listed here and is gone as
    // soon as update_window returns, with no run_until_parked between.
    EXPECT_EQ(app.windows().size(), 1u);
  });
  EXPECT_TRUE(h.app.windows().empty());
}

TEST(Window, DrawsACompleteFrameFromInsideItsOwnUpdate) {
  int painted = 0;
  // The canvas's first callback returns an int that the second receives by reference; only the
  // second, the paint step, raises the counter.
  Harness h([&](Window&, Context<Root>&) {
    return into_element(
        div().size_full().child(canvas([](Bounds, Window&, App&) { return 0; },
                                       [&](Bounds, int&, Window&, App&) { ++painted; })
                                    .size(px(10))));
  });
  // Frames may have been painted already, so the test compares against this count instead of zero.
  const int before = painted;
  (void)h.handle.update(h.app, [&](Root& root, Window& w, Context<Root>& cx) {
    const auto frames = w.frame_count();
    // The root is in the middle of its own update here, and draw must still render it and finish
    // painting before it returns.
    w.draw(cx.app());
    EXPECT_EQ(w.frame_count(), frames + 1);
    EXPECT_EQ(painted, before + 1);  // paint-time effects happen in that frame
    EXPECT_GT(root.renders, 0);
  });
}

TEST(Window, SeveralWindowsRedrawOnlyWhatTheyRender) {
  App app({.manual_clock = true});
  struct Label {
    int n = 0;
    AnyElement render(Window&, Context<Label>&) {
      return into_element(div().child(std::to_string(n)));
    }
  };
  auto a = app.new_entity<Label>(Label{});
  auto b = app.new_entity<Label>(Label{});
  WindowOptions o;
  o.size = {200, 100};
  // The builder hands back an entity made beforehand, which lets the test change a later without
  // going through the window.
  auto wa = app.open_window<Label>(o, [&](Window&, App&) { return a; });
  auto wb = app.open_window<Label>(o, [&](Window&, App&) { return b; });
  // Both windows must finish their first frames before the counts are taken, or those frames would
  // be mistaken for redraws.
  app.run_until_parked();
  EXPECT_EQ(app.windows().size(), 2u);
  auto frames = [&](AnyWindowHandle h) {
    return *app.update_window(h, [](Window& w, App&) { return w.frame_count(); });
  };
  const auto fa = frames(wa), fb = frames(wb);
  app.update(a, [](Label& l, Context<Label>& cx) {
    l.n = 1;
    cx.notify();
  });
  app.run_until_parked();
  // notify on a costs its window exactly one frame, and the window showing b none.
  EXPECT_EQ(frames(wa), fa + 1);
  EXPECT_EQ(frames(wb), fb);
  TestDriver da(app, wa);
  // The dump puts text in quotes, so searching with them finds the label and not a stray digit.
  EXPECT_NE(da.dump().find("\"1\""), std::string::npos);
}

TEST(Window, HideShowAndQuitObservers) {
  Harness h(plain);
  auto visible = [&] {
    return *h.app.update_window(h.handle, [](Window& w, App&) { return w.is_visible(); });
  };
  EXPECT_TRUE(visible());
  (void)h.app.update_window(h.handle, [](Window& w, App&) { w.hide(); });
  EXPECT_FALSE(visible());
  (void)h.app.update_window(h.handle, [](Window& w, App&) { w.activate(); });
  // activate also brings back a hidden window.
  EXPECT_TRUE(visible());
  int quits = 0;
  h.app.on_quit([&](App&) { ++quits; });
  h.app.quit();
  // quit calls the observer and closes the windows before it returns; nothing is pumped in
  // between.
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(h.app.windows().empty());
}

TEST(Window, LogicalSizeAndScale) {
  Harness h(plain, {320, 200});
  auto size = h.app.update_window(h.handle, [](Window& w, App&) { return w.viewport_size(); });
  EXPECT_EQ(*size, (Size{320, 200}));
  auto scale = h.app.update_window(h.handle, [](Window& w, App&) { return w.scale_factor(); });
  // The scale depends on the display, so only a lower bound is checked, while the viewport size
  // must match the requested one exactly.
  EXPECT_GE(*scale, 1.f);
}

}  // namespace
}  // namespace gui
