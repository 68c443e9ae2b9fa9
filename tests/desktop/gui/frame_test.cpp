// Frames cost what changed: a notify of one small view repaints and flushes only its box, and
// falls back to the whole window when anything else moved.
#include <gtest/gtest.h>

#include <stdexcept>

#include "harness.hpp"

namespace gui {
namespace {

// The small view under test. Its height is fixed and its width changes only when a test sets it,
// so a new colour leaves the layout alone. Counting calls to render lets a test tell a rebuilt
// tree from a reused one.
struct Badge {
  Color color = rgb(0x0000FF);
  float width = 40;
  int renders = 0;
  AnyElement render(Window&, Context<Badge>&) {
    ++renders;
    return into_element(div().w(px(width)).h(px(20)).bg(color).child("7"));
  }
};

// A button beside the badge, and an overlay that it keeps open.
struct Tools {
  int clicks = 0;
  int renders = 0;
  AnyElement render(Window&, Context<Tools>& cx) {
    ++renders;
    // The overlay is 24 px square, taller than the 20 px button, so it paints past the button's
    // own box. It covers only the button's left part, x 44 to 68 of 44 to 104 when the badge is 40
    // wide.
    return into_element(
        div()
            .id("tools")
            .w(px(60))
            .h(px(20))
            .bg(rgb(0x00FF00))
            .on_click(cx.listener(
                [](Tools& t, const ClickEvent&, Window&, Context<Tools>&) { ++t.clicks; }))
            .child(deferred(div().w(px(24)).h(px(24)).bg(rgb(0xFF00FF))).with_priority(1)));
  }
};

// The badge leads a bar at the top, with 20 rows below it. The heights fill a 300 px window
// exactly: 20 for the bar, then 20 times a 4 px gap and a 10 px row.
struct Page {
  Entity<Badge> badge;
  std::optional<Entity<Tools>> tools;
  int renders = 0;
  AnyElement render(Window&, Context<Page>&) {
    ++renders;
    Div root = div().size_full().flex_col().gap(px(4)).bg(rgb(0xEEEEEE));
    Div bar = div().flex_row().gap(px(4)).child(badge);
    // Both variants put something green after the badge and the 4 px gap, so it starts at x = 44.
    // The plain box ends at 74, the button at 104.
    if (tools)
      bar.child(*tools);
    else
      bar.child(div().w(px(30)).h(px(20)).bg(rgb(0x00FF00)));
    root.child(std::move(bar));
    // The first row covers y 24 to 34. Each row brings a box and a text, which makes a full paint
    // plainly larger than a repaint of the badge.
    for (int i = 0; i < 20; ++i)
      root.child(div().h(px(10)).bg(rgb(0x808080)).child("row " + std::to_string(i)));
    return into_element(std::move(root));
  }
};

// Members are initialised in declaration order and destroyed in reverse, so the app comes first:
// the badge is created from it, and the entity handles go before it does.
struct PageWindow {
  App app{AppOptions{.manual_clock = true}};
  Entity<Badge> badge = app.new_entity<Badge>(Badge{});
  std::optional<Entity<Tools>> tools;
  WindowHandle<Page> handle;
  explicit PageWindow(bool with_tools = false) {
    // Set before the window opens, because the page copies the optional when it is created.
    if (with_tools) tools = app.new_entity<Tools>(Tools{});
    WindowOptions o;
    o.size = {300, 300};
    handle = app.open_window<Page>(o, [this](Window&, App& a) {
      return a.new_entity<Page>(Page{badge, tools});
    });
    // Runs the opening frame, so a test starts from a window that has been painted in full once.
    app.run_until_parked();
  }
  // Notifies the badge and nothing else, then runs the frame this asks for. On return,
  // last_repaint and the other frame figures describe that frame.
  void recolour(Color c) {
    app.update(badge, [c](Badge& b, Context<Badge>& cx) {
      b.color = c;
      cx.notify();
    });
    app.run_until_parked();
  }
  int page_renders() {
    return *handle.update(app, [](Page& p, Window&, Context<Page>&) { return p.renders; });
  }
  // The plain auto return type gives back a value, so nothing handed out refers into the window.
  // The result is dereferenced unchecked, so the window must still be open.
  template <class F>
  auto in_window(F f) {
    return *app.update_window(handle, [&](Window& w, App&) { return f(w); });
  }
};

TEST(Frame, NotifyOfOneViewRepaintsOnlyItsBox) {
  PageWindow s;
  // Read before the notify, since the count covers one frame and the next frame replaces it.
  const auto full_paints = s.in_window([](Window& w) { return w.paint_count(); });
  s.app.update(s.badge, [](Badge& b, Context<Badge>& cx) {
    b.color = rgb(0xFF0000);
    cx.notify();
  });
  s.app.run_until_parked();
  const Bounds repaint = s.in_window([](Window& w) { return w.last_repaint(); });
  // The bar has no padding and sits at the window's origin, so the badge's box is (0,0) with its
  // own size, 40 by 20.
  EXPECT_EQ(repaint, (Bounds{{0, 0}, {40, 20}}));
  const auto paints = s.in_window([](Window& w) { return w.paint_count(); });
  EXPECT_LT(paints, 5u);  // the badge, its text and the page behind it
  EXPECT_GT(full_paints, 40u);
  // The new colour shows, the neighbour and the rows are still there.
  EXPECT_EQ(s.in_window([](Window& w) { return w.pixel({30, 15}); }), rgb(0xFF0000));
  EXPECT_EQ(s.in_window([](Window& w) { return w.pixel({60, 10}); }), rgb(0x00FF00));
  // (150, 30) lies in the first row, to the right of its short text, so it shows the row's plain
  // background.
  EXPECT_EQ(s.in_window([](Window& w) { return w.pixel({150, 30}); }), rgb(0x808080));
}

TEST(Frame, ViewsThatDidNotNotifyReuseTheirTrees) {
  PageWindow s;
  // The opening frame has already rendered both views, so the checks below compare against these
  // counts and not against fixed numbers.
  const int page = s.page_renders(), badge = s.app.read(s.badge).renders;
  s.recolour(rgb(0xFF0000));
  EXPECT_EQ(s.page_renders(), page);
  EXPECT_EQ(s.app.read(s.badge).renders, badge + 1);
  EXPECT_EQ(s.in_window([](Window& w) { return w.views_rendered(); }), 1u);
  // The rows below keep their layout: only the badge and the boxes around it are laid out.
  EXPECT_GE(s.in_window([](Window& w) { return w.layout_engine().reused_nodes(); }), 40u);
  // A refresh renders every view.
  (void)s.app.update_window(s.handle, [](Window& w, App&) { w.refresh(); });
  s.app.run_until_parked();
  EXPECT_EQ(s.page_renders(), page + 1);
  // One render came from the recolour and one from the refresh, which reaches the badge although
  // it did not notify again.
  EXPECT_EQ(s.app.read(s.badge).renders, badge + 2);
}

// An owner that pushes state into its child view from its own render (as a room hands its
// classroom the class state): the child draws the new state in that same frame, and no second
// frame follows.
struct Owner {
  Entity<Badge> badge;
  Color next = rgb(0x0000FF);
  AnyElement render(Window&, Context<Owner>& cx) {
    cx.update(badge, [&](Badge& b, Context<Badge>& bcx) {
      // Without this check each render of the owner would notify the child, even with nothing new
      // to show.
      if (b.color == next) return;
      b.color = next;
      bcx.notify();
    });
    return into_element(div().size_full().bg(rgb(0xEEEEEE)).child(badge));
  }
};

TEST(Frame, AChildNotifiedFromItsOwnersRenderDrawsInThatFrame) {
  App app{AppOptions{.manual_clock = true}};
  Entity<Badge> badge = app.new_entity<Badge>(Badge{});
  Entity<Owner> owner;
  WindowOptions o;
  o.size = {200, 100};
  auto handle = app.open_window<Owner>(o, [&](Window&, App& a) {
    owner = a.new_entity<Owner>(Owner{badge});
    return owner;
  });
  app.run_until_parked();
  const auto frames = [&] {
    return *app.update_window(handle, [](Window& w, App&) { return w.frame_count(); });
  };
  const auto before = frames();
  const int renders = app.read(badge).renders;
  // Only the owner is notified here. The badge gets its notify from inside the owner's render,
  // while the frame is already being built.
  app.update(owner, [](Owner& w, Context<Owner>& cx) {
    w.next = rgb(0xFF0000);
    cx.notify();
  });
  app.run_until_parked();
  // Exactly one more frame: the nested notify is taken up by the frame in progress and does not
  // ask for another.
  EXPECT_EQ(frames(), before + 1);
  EXPECT_EQ(app.read(badge).renders, renders + 1);
  EXPECT_EQ(*app.update_window(handle,
                               [](Window& w, App&) {
                                 return w.pixel({30, 15});
                               }),
            rgb(0xFF0000));
  // A notify of the child alone afterwards still draws it.
  app.update(badge, [](Badge& b, Context<Badge>& cx) {
    // The owner's next is still red, and its render would push red back into the badge. Finding
    // green below therefore also shows that the owner was not rendered for this frame.
    b.color = rgb(0x00FF00);
    cx.notify();
  });
  app.run_until_parked();
  EXPECT_EQ(frames(), before + 2);
  EXPECT_EQ(*app.update_window(handle,
                               [](Window& w, App&) {
                                 return w.pixel({30, 15});
                               }),
            rgb(0x00FF00));
}

TEST(Frame, APartialFrameLeavesTheSamePixelsAsAFullOne) {
  PageWindow s(true);
  // The badge starts blue, so each colour differs from the one before it and the partial frame has
  // something to change.
  for (Color c : {rgb(0xFF0000), rgb(0x123456), rgb(0xFFFFFF)}) {
    s.recolour(c);
    // Makes sure the frame really was partial; otherwise the comparison below would set one full
    // frame against another and prove nothing.
    ASSERT_NE(s.in_window([](Window& w) { return w.last_repaint(); }),
              (Bounds{{0, 0}, {300, 300}}));
    // A deep copy, taken before the refresh, so the full draw cannot alter the pixels being kept.
    const QImage partial = s.in_window([](Window& w) { return w.frame_image().copy(); });
    (void)s.app.update_window(s.handle, [](Window& w, App& a) {
      // Drawing inside the same update finishes the full frame before the call returns, with no
      // need to run the posted jobs.
      w.refresh();
      w.draw(a);
    });
    EXPECT_EQ(s.in_window([](Window& w) { return w.last_repaint(); }),
              (Bounds{{0, 0}, {300, 300}}));
    EXPECT_TRUE(partial == s.in_window([](Window& w) { return w.frame_image().copy(); }));
  }
}

TEST(Frame, AReusedTreeKeepsItsListenersAndOverlays) {
  PageWindow s(true);
  TestDriver d(s.app, s.handle);
  const int tools = s.app.read(*s.tools).renders;
  for (int i = 0; i < 3; ++i) {
    // Gives blue, red, blue. The first pass sets the colour the badge already has, but recolour
    // notifies regardless, so a frame is still drawn.
    s.recolour(i % 2 ? rgb(0xFF0000) : rgb(0x0000FF));
    EXPECT_EQ(d.pixel({90, 5}), rgb(0x00FF00));   // the button, drawn from its kept tree
    EXPECT_EQ(d.pixel({50, 15}), rgb(0xFF00FF));  // and the overlay it keeps open
  }
  // A tree that handed its overlay to the window renders again to draw it next time.
  EXPECT_GT(s.app.read(*s.tools).renders, tools);
  d.click({90, 10});
  d.click({90, 10});
  // Exactly two: a reused tree neither loses its click listener nor registers it a second time.
  EXPECT_EQ(s.app.read(*s.tools).clicks, 2);
}

// A kept tree inherits its text style from the view around it.
struct Label {
  AnyElement render(Window&, Context<Label>&) {
    // Inside a row the labelled box is as wide as its text, so its bounds follow the inherited
    // text size.
    return into_element(div().flex_row().child(div().id("label").child("Lesson")));
  }
};
struct Panel {
  Entity<Label> label;
  float size = 12;
  AnyElement render(Window&, Context<Panel>&) {
    return into_element(div().size_full().flex_col().text_size(size).child(label).child(
        div().h(px(10)).bg(rgb(0x808080))));
  }
};

TEST(Frame, AKeptTreeIsLaidOutAgainWhenWhatItInheritsChanges) {
  App app{AppOptions{.manual_clock = true}};
  auto label = app.new_entity<Label>(Label{});
  auto panel = app.new_entity<Panel>(Panel{label});
  WindowOptions o;
  o.size = {300, 200};
  auto handle = app.open_window<Panel>(o, [&](Window&, App&) { return panel; });
  app.run_until_parked();
  auto bounds = [&] {
    return *app.update_window(
        handle, [](Window& w, App&) { return *w.element_bounds(ElementId("label")); });
  };
  const Bounds small = bounds();
  // Only the panel notifies. The label's own state is untouched, so its larger box can come only
  // from the inherited size.
  app.update(panel, [](Panel& p, Context<Panel>& cx) {
    p.size = 30;
    cx.notify();
  });
  app.run_until_parked();
  const Bounds big = bounds();
  // Going from 12 to 30 is a factor of 2.5; asking for more than 2 leaves room for font metrics
  // that do not scale exactly.
  EXPECT_GT(big.size.width, small.size.width * 2);
  EXPECT_GT(big.size.height, small.size.height * 2);
}

TEST(Frame, AViewThatMovesOthersRepaintsTheWindow) {
  PageWindow s;
  s.app.update(s.badge, [](Badge& b, Context<Badge>& cx) {
    b.width = 80;  // pushes its neighbour along
    cx.notify();
  });
  s.app.run_until_parked();
  EXPECT_EQ(s.in_window([](Window& w) { return w.last_repaint(); }), (Bounds{{0, 0}, {300, 300}}));
  // The neighbour moved from x 44–74 to 84–114, so (100, 10) is now green while (60, 10) falls
  // inside the widened badge.
  EXPECT_EQ(s.in_window([](Window& w) { return w.pixel({100, 10}); }), rgb(0x00FF00));
  EXPECT_NE(s.in_window([](Window& w) { return w.pixel({60, 10}); }), rgb(0x00FF00));
}

TEST(Frame, OtherCausesRepaintTheWindow) {
  PageWindow s;
  // On its own this notify would repaint just the badge's box. The refresh asked for before the
  // frame runs has to win.
  s.app.update(s.badge, [](Badge&, Context<Badge>& cx) { cx.notify(); });
  (void)s.app.update_window(s.handle, [](Window& w, App&) { w.refresh(); });
  s.app.run_until_parked();
  EXPECT_EQ(s.in_window([](Window& w) { return w.last_repaint(); }), (Bounds{{0, 0}, {300, 300}}));
}

TEST(Frame, AThrowingRenderLeavesTheAppDrawingAndDelivering) {
  bool fail = false;
  int observed = 0;
  // The harness draws while it is being constructed, so fail must still be false here. The lambda
  // sees later changes because it captures by reference.
  testing::Harness h([&](Window&, Context<testing::Root>&) -> AnyElement {
    if (fail) throw std::runtime_error("render failed");
    return into_element(div().size_full().bg(rgb(0x00FF00)));
  });
  struct Watch {
    Subscription sub;
  };
  // The subscription is stored in the watching entity, so the handle is kept to the end of the
  // test.
  auto watch = h.app.new_entity<Watch>([&](Context<Watch>& cx) {
    return Watch{cx.observe(
        h.root, [&](Watch&, const Entity<testing::Root>&, Context<Watch>&) { ++observed; })};
  });
  fail = true;
  h.app.update(h.root, [](testing::Root&, Context<testing::Root>& cx) { cx.notify(); });
  h.app.run_until_parked();  // the posted frame throws: logged, the other jobs still run
  // A draw called directly passes the exception to its caller, unlike the posted frame above.
  EXPECT_THROW((void)h.app.update_window(h.handle, [](Window& w, App& a) { w.draw(a); }),
               std::runtime_error);
  fail = false;
  h.app.update(h.root, [](testing::Root&, Context<testing::Root>& cx) { cx.notify(); });
  // One for each notify of the root. The second is counted before any posted job runs, so
  // observers are told by the time update returns.
  EXPECT_EQ(observed, 2);  // effects still flush
  h.d().draw();
  EXPECT_EQ(h.d().pixel({10, 10}), rgb(0x00FF00));
  (void)watch;
}

TEST(Frame, AThrowingJobDoesNotDropTheJobsAfterIt) {
  App app({.manual_clock = true});
  std::vector<int> ran;
  app.foreground().post([&] {
    // Recorded before the throw, so the list shows that this job did start.
    ran.push_back(1);
    throw std::runtime_error("job failed");
  });
  app.foreground().post([&] { ran.push_back(2); });
  app.run_until_parked();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace gui
