// Pointer input through the real path (Qt events to the window's surface): phases,
// propagation, outside presses, hover, clicks, wheel scrolling, hints, keys.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Root;
using Log = std::vector<std::string>;

// The log is captured by reference and must outlive the window, so tests declare it before the
// harness. The label and the stop flag are copied.
Handler<MouseDownEvent> note(Log& log, std::string what, bool stop = false) {
  return [&log, what, stop](const MouseDownEvent&, Window& w, App&) {
    log.push_back(what);
    if (stop) w.stop_propagation();
  };
}

TEST(Input, CaptureRunsOuterFirstThenBubbleInnerFirst) {
  Log log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(
        div()
            .id("outer")
            .size(px(200))
            .capture_any_mouse_down(note(log, "capture outer"))
            .on_mouse_down(MouseButton::Left, note(log, "bubble outer"))
            .child(div()
                       .id("inner")
                       .size(px(100))
                       .capture_any_mouse_down(note(log, "capture inner"))
                       .on_mouse_down(MouseButton::Left, note(log, "bubble inner"))));
  });
  // The point is inside both boxes, so all four listeners run: capture from the outside in, then
  // bubble back out.
  h.d().click({50, 50});
  EXPECT_EQ(log, (Log{"capture outer", "capture inner", "bubble inner", "bubble outer"}));
  log.clear();
  h.d().click({150, 150});  // outside the inner box: its bubble listener does not run
  // The inner capture listener still runs although (150, 150) is outside its 100 px box; only the
  // bubble listener depends on the pointer being over the element.
  EXPECT_EQ(log, (Log{"capture outer", "capture inner", "bubble outer"}));
}

TEST(Input, StopPropagationEndsTheDispatch) {
  Log log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div()
                            .id("outer")
                            .size(px(200))
                            .on_mouse_down(MouseButton::Left, note(log, "outer"))
                            .child(div().id("inner").size(px(100)).on_mouse_down(
                                MouseButton::Left, note(log, "inner", true))));
  });
  h.d().click({50, 50});
  // The inner listener comes first in the bubble phase, so stopping there keeps the press from the
  // outer one.
  EXPECT_EQ(log, (Log{"inner"}));
}

TEST(Input, MouseDownOutside) {
  Log log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        div().id("menu").size(px(50)).on_mouse_down_out(note(log, "outside"))));
  });
  // A press within the 50 px box is not an outside press, so nothing is logged until the next one
  // lands at (120, 120).
  h.d().click({20, 20});
  EXPECT_TRUE(log.empty());
  h.d().click({120, 120});
  EXPECT_EQ(log, (Log{"outside"}));
}

TEST(Input, HoverEnterAndLeave) {
  Log log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div().size_full().child(div().id("box").size(px(50)).on_hover(
        [&](bool in, Window&, App&) { log.push_back(in ? "enter" : "leave"); })));
  });
  h.d().mouse_move({10, 10});
  h.d().mouse_move({20, 20});
  h.d().mouse_move({100, 100});
  // The second move stays inside the box and adds no second "enter".
  EXPECT_EQ(log, (Log{"enter", "leave"}));
}

TEST(Input, ClickNeedsPressAndReleaseOnTheElementAndCountsRepeats) {
  std::vector<int> counts;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(
        div()
            .size_full()
            .flex_row()
            .child(div().id("a").size(px(50)).on_click(
                [&](const ClickEvent& e, Window&, App&) { counts.push_back(e.up.click_count); }))
            .child(div().id("b").size(px(50))));
  });
  // The boxes lie side by side, a over x 0–50 and b over 50–100. A press on a released at x = 70
  // is a click on neither.
  h.d().mouse_down({10, 10});
  h.d().mouse_up({70, 10});  // released on b
  EXPECT_TRUE(counts.empty());
  // Moves the manual clock on so that the press above does not count towards the next click, which
  // must be a first one.
  h.d().advance(600ms);
  h.d().click({10, 10});
  h.d().click({10, 10});
  // No time passes between these two clicks at the same spot, so the second is counted as a
  // repeat.
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  h.d().advance(600ms);
  h.d().click({10, 10});
  EXPECT_EQ(counts.back(), 1);
}

TEST(Input, HoverStyleAndCursor) {
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        div().id("b").size(px(50)).bg(rgb(0x0000FF)).cursor_pointer().hover([](StyleBuilder& s) {
          s.bg(rgb(0xFF0000));
        })));
  });
  EXPECT_EQ(h.d().pixel({25, 25}), rgb(0x0000FF));
  h.d().mouse_move({25, 25});
  // The hover style shows in the next frame, so the pixel is read only after a draw.
  h.d().draw();
  EXPECT_EQ(h.d().pixel({25, 25}), rgb(0xFF0000));
  EXPECT_EQ(h.d().cursor(), Cursor::PointingHand);
  h.d().mouse_move({200, 200});
  h.d().draw();
  EXPECT_EQ(h.d().pixel({25, 25}), rgb(0x0000FF));
  EXPECT_EQ(h.d().cursor(), Cursor::Arrow);
}

TEST(Input, NestedScrollInnerFirstThenOuter) {
  // Rows must not shrink: flex layout would otherwise squeeze the three 40 px rows into the 60 px
  // box and leave nothing to scroll.
  auto rows = [](const char* prefix, int n) {
    std::vector<AnyElement> v;
    for (int i = 0; i < n; ++i)
      v.push_back(into_element(
          div().id(ElementId(prefix, static_cast<std::uint64_t>(i))).h(px(40)).flex_shrink_0()));
    return v;
  };
  Harness h([&](Window&, Context<Root>&) {
    return into_element(
        div()
            .id("outer")
            .flex_col()
            .w(px(200))
            .h(px(100))
            .overflow_y_scroll()
            .child(
                div().id("inner").flex_col().h(px(60)).flex_shrink_0().overflow_y_scroll().children(
                    rows("in", 3)))
            .child(div().id("after").h(px(80)).flex_shrink_0()));
  });
  // inner content 120 in 60: scrolls by 60 at most; outer content 140 in 100: by 40.
  h.d().scroll({10, 10}, {0, -50});
  h.d().draw();
  EXPECT_EQ(h.d().bounds(ElementId("in", 0))->top(), -50);
  h.d().scroll({10, 10}, {0, -50});
  h.d().draw();
  // A further 50 would reach -100, but the content can move by only 120 - 60 = 60.
  EXPECT_EQ(h.d().bounds(ElementId("in", 0))->top(), -60);  // clamped at its end
  // The outer box has not moved: the 40 px the inner one could not use are not passed on within
  // the same event.
  EXPECT_EQ(h.d().bounds("after")->top(), 60);
  h.d().scroll({10, 10}, {0, -50});  // inner cannot move: the outer scrolls
  h.d().draw();
  // The outer box takes only 40 of the 50, its own limit, so "after" goes from 60 to 20 and
  // "inner" from 0 to -40.
  EXPECT_EQ(h.d().bounds("after")->top(), 20);
  EXPECT_EQ(h.d().bounds("inner")->top(), -40);
  // Lines count 20 px each.
  h.d().scroll_lines({10, 10}, {0, 1});
  h.d().draw();
  EXPECT_EQ(h.d().bounds("inner")->top(), -40);  // the inner one takes it: 60 back to 40
  // The inner offset went from 60 back to 40, and the inner box itself sits at -40, so its first
  // row is at -80.
  EXPECT_EQ(h.d().bounds(ElementId("in", 0))->top(), -80);
}

TEST(Input, HitsAreClippedToTheScrollViewport) {
  int clicks = 0;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div()
                            .flex_col()
                            .child(div().id("list").h(px(50)).overflow_y_scroll().child(
                                div().id("deep").h(px(100)).flex_shrink_0().on_click(
                                    [&](const ClickEvent&, Window&, App&) { ++clicks; })))
                            .child(div().id("below").h(px(50))));
  });
  // "deep" is laid out 100 px tall, but only its first 50 show. At y = 75 the pointer is over
  // "below".
  h.d().click({10, 75});  // inside "deep"'s box but below the viewport
  EXPECT_EQ(clicks, 0);
  h.d().click({10, 25});
  EXPECT_EQ(clicks, 1);
}

TEST(Input, DeferredElementsPaintOnTopByPriorityAndTakeTheClick) {
  Log log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div()
                            .size_full()
                            .child(div()
                                       .id("under")
                                       .size(px(100))
                                       .bg(rgb(0x00FF00))
                                       .on_mouse_down(MouseButton::Left, note(log, "under")))
                            .child(div().absolute().left(px(10)).top(px(10)).child(
                                deferred(div()
                                             .id("high")
                                             .size(px(40))
                                             .bg(rgb(0xFF0000))
                                             .occlude()
                                             .on_mouse_down(MouseButton::Left, note(log, "high")))
                                    .with_priority(2)))
                            .child(div().absolute().left(px(30)).top(px(30)).child(
                                deferred(div()
                                             .id("low")
                                             .size(px(40))
                                             .bg(rgb(0x0000FF))
                                             .occlude()
                                             .on_mouse_down(MouseButton::Left, note(log, "low")))
                                    .with_priority(1))));
  });
  // The overlays cover 10–50 and 30–70 on both axes, so (40, 40) is in both. The higher priority
  // wins although that element comes earlier in the tree.
  EXPECT_EQ(h.d().pixel({40, 40}), rgb(0xFF0000));
  EXPECT_EQ(h.d().pixel({60, 60}), rgb(0x0000FF));
  EXPECT_EQ(h.d().pixel({90, 90}), rgb(0x00FF00));
  // Deferring changes when the element is painted, not where: it stays at its parent's (10, 10).
  EXPECT_EQ(*h.d().bounds("high"), (Bounds{{10, 10}, {40, 40}}));
  h.d().click({40, 40});
  // The overlay occludes what lies beneath, so neither "low" nor "under" hears the press.
  EXPECT_EQ(log, (Log{"high"}));
}

TEST(Input, HoverHintAppearsAfterTheRestAndGoesOnLeave) {
  struct Hint {
    AnyElement render(Window&, Context<Hint>&) {
      return into_element(div().id("hint").bg(rgb(0x1B2633)).child("hint text"));
    }
  };
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div().size_full().child(div().id("target").size(px(50)).tooltip(
        [](Window&, App& app) { return AnyView(app.new_entity<Hint>(Hint{})); })));
  });
  h.d().mouse_move({20, 20});
  h.d().advance(200ms);
  // After 200 ms of rest the hint must not be there yet; after 600 ms in all it must, so the delay
  // lies between the two.
  EXPECT_FALSE(h.d().bounds("hint"));
  h.d().advance(400ms);
  ASSERT_TRUE(h.d().bounds("hint"));
  EXPECT_NE(h.d().dump().find("\"hint text\""), std::string::npos);
  // The pointer rests at y = 20, and the hint opens below it.
  EXPECT_GT(h.d().bounds("hint")->top(), 20);
  h.d().mouse_move({200, 200});
  h.d().draw();
  EXPECT_FALSE(h.d().bounds("hint"));
}

TEST(Input, KeysGoFromTheFocusedElementOutward) {
  Log log;
  // Builds a listener that logs its own name with the key, and on request stops the key from going
  // further out.
  auto key_note = [&](std::string what, bool stop) {
    return Handler<KeyDownEvent>([&log, what, stop](const KeyDownEvent& e, Window& w, App&) {
      log.push_back(what + " " + e.keystroke.key);
      if (stop) w.stop_propagation();
    });
  };
  Harness h([&](Window&, Context<Root>&) {
    return into_element(
        div()
            .id("panel")
            .size_full()
            .on_key_down(key_note("panel", false))
            .child(div().id("field").focusable().size(px(40)).on_key_down(key_note("field", true)))
            .child(div().id("plain").focusable().size(px(40))));
  });
  h.d().key_down("enter");  // nothing focused
  // With nothing focused, not even the panel around the boxes gets the key.
  EXPECT_TRUE(log.empty());
  h.d().click({10, 10});  // a press focuses a focusable element
  h.d().draw();
  h.d().key_down("enter");
  // The field stops the key, so the panel does not log it.
  EXPECT_EQ(log, (Log{"field enter"}));
  ASSERT_TRUE(h.d().focus("plain"));
  h.d().draw();
  h.d().key_down("space");
  // "plain" has no key listener of its own, so the key moves outward to the panel.
  EXPECT_EQ(log, (Log{"field enter", "panel space"}));
}

TEST(Input, KeyedStateSurvivesRerenders) {
  Harness h([&](Window& w, Context<Root>&) {
    // The first canvas callback raises a counter kept by the window under a key made from the
    // element's global id. It must survive although the tree is built anew.
    return into_element(div().id("list").size_full().child(
        canvas([](Bounds, Window& win,
                  App&) { return ++win.element_state<int>(win.global_id() + "/counter"); },
               [](Bounds, int&, Window&, App&) {})
            .size(px(1))));
    (void)w;
  });
  auto read = [&] {
    // Reads the same counter from outside a frame by its full key: the list's global id, "/list",
    // followed by "/counter".
    return *h.app.update_window(
        h.handle, [](Window& w, App&) { return w.element_state<int>("/list/counter"); });
  };
  const int before = read();
  // Only a lower bound, because the harness has already drawn at least once and the exact number
  // of frames does not matter.
  EXPECT_GE(before, 1);
  h.d().draw();
  h.d().draw();
  // Two draws add exactly two, so the value carried over and the callback ran once in each frame.
  EXPECT_EQ(read(), before + 2);
}

}  // namespace
}  // namespace gui
