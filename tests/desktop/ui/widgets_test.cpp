// The widget builders driven headless through the test driver.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/app/assets.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace workspace::ui {
namespace {

using namespace std::chrono_literals;
using gui::Point;

// Drives the widget builders in a window on a manual clock: tests send pointer and key input, then
// check the recorded state, the element dump, the bounds and the pixels. Most tests share one
// panel type whose render calls a builder function supplied by the test, and the widgets' handlers
// write what they report back into that panel. Looks are checked after a new draw, and hints after
// the clock has been moved on. A few tests call a helper directly, without a window.
struct Panel {
  int activations = 0;
  // The (muted, level) pairs a volume control reported, oldest first, so a test can check both the
  // values and how often they came.
  std::vector<std::pair<bool, int>> reports;
  bool on = false;
  bool muted = false;
  int level = 40;
  // Width in pixels that a builder gives to the whole volume row or to the bar alone, depending on
  // which builder reads it.
  float bar_room = 400;
  // Gets the panel itself, so a builder can read its state and also set fields before laying out.
  std::function<gui::AnyElement(Panel&, gui::Context<Panel>&)> build;
  gui::AnyElement render(gui::Window&, gui::Context<Panel>& cx) { return build(*this, cx); }
};

// Opens a window on one panel and draws the first frame, so bounds and pixels can be asked for as
// soon as the constructor returns.
struct Fixture {
  explicit Fixture(std::function<gui::AnyElement(Panel&, gui::Context<Panel>&)> build,
                   gui::Size size = {480, 320})
      : app({.manual_clock = true}) {
    // Set before the window opens, so the icons can already be found in the first draw.
    app.set_assets(::app::assets());
    gui::WindowOptions o;
    o.size = size;
    handle = app.open_window<Panel>(o, [&](gui::Window&, gui::App& a) {
      // The builder is moved out of the constructor's parameter, so this callback can serve for
      // one panel only.
      panel = a.new_entity<Panel>([&](gui::Context<Panel>&) {
        Panel p;
        p.build = std::move(build);
        return p;
      });
      return panel;
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  const Panel& state() { return app.read(panel); }
  gui::TestDriver& d() { return *driver; }
  // Declared first and so destroyed last: the driver and the handles below go before the app they
  // belong to.
  gui::App app;
  gui::Entity<Panel> panel;
  gui::WindowHandle<Panel> handle;
  std::optional<gui::TestDriver> driver;
};

// The handler for tests that only need to know that a widget ran. It fits the different builders
// because they take the same handler signature, and notify marks the panel for a redraw.
auto count = [](Panel& p, gui::Window&, gui::Context<Panel>& cx) {
  ++p.activations;
  cx.notify();
};

TEST(Widgets, EmptyLabelTextButtonIsABareShell) {
  gui::App app;
  struct V {};
  auto v = app.new_entity<V>(V{});
  app.update(v, [](V&, gui::Context<V>& cx) {
    // Without a label the button gets no child, no fixed height and padding in rems, which leaves
    // the content to the caller. With a label it is 30 px high with 10 px at the side.
    gui::Div b = text_button("shell", "", false, cx, [](V&, gui::Window&, gui::Context<V>&) {});
    EXPECT_EQ(b.child_count(), 0u);
    EXPECT_TRUE(b.style().height.is_auto());
    EXPECT_EQ(b.style().padding.left, gui::rems(1));
    EXPECT_EQ(b.style().padding.top, gui::rems(0.5f));
    gui::Div labelled =
        text_button("x", "保存", true, cx, [](V&, gui::Window&, gui::Context<V>&) {});
    EXPECT_EQ(labelled.child_count(), 1u);
    EXPECT_EQ(labelled.style().height, gui::px(30));
    EXPECT_EQ(labelled.style().padding.left, gui::px(10));
    EXPECT_EQ(labelled.style().align_self, gui::AlignItems::Start);
  });
  // Laid out, the bare shell is its padding and border: 16 + 16 + 2 by 8 + 8 + 2.
  Fixture f([](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(row().child(text_button("shell", "", false, cx, count)));
  });
  EXPECT_EQ(f.d().bounds("shell")->size, (gui::Size{34, 18}));
}

TEST(Widgets, ButtonsRunOnceForClickEnterAndSpaceOnly) {
  Fixture f([](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(
        row()
            .gap(gui::px(8))
            .child(text_button("save", "保存", true, cx, count))
            .child(toggle_button("tool", "画笔", true, cx, count))
            .child(icon_label_button("more", "settings", "设置", false, true, cx, count)));
  });
  for (const char* id : {"save", "tool", "more"}) {
    // The three buttons share one counter, so each pass measures from the value it finds: click,
    // enter and space must bring it to before + 3, and the other two keys must leave it there.
    const int before = f.state().activations;
    ASSERT_TRUE(f.d().click(id)) << id;
    EXPECT_EQ(f.state().activations, before + 1) << id;
    f.d().draw();
    // The keys go to the focused element, so focus is moved to this button before any key is sent.
    ASSERT_TRUE(f.d().focus(id)) << id;
    f.d().draw();
    f.d().key_down("enter");
    EXPECT_EQ(f.state().activations, before + 2) << id;
    f.d().key_down("space");
    EXPECT_EQ(f.state().activations, before + 3) << id;
    f.d().key_down("a");
    f.d().key_down("escape");
    EXPECT_EQ(f.state().activations, before + 3) << id;
  }
}

TEST(Widgets, HoverAndFocusLooks) {
  Fixture f([](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(row()
                                 .p(gui::px(8))
                                 .gap(gui::px(8))
                                 .child(text_button("filled", "保存", true, cx, count))
                                 .child(text_button("plain", "取消", false, cx, count)));
  });
  const gui::Bounds filled = *f.d().bounds("filled"), plain = *f.d().bounds("plain");
  // Three pixels in from the left edge is past the 1 px border and before the label, so the pixel
  // shows the plain background.
  const gui::Point inside{filled.left() + 3, filled.center().y};
  EXPECT_EQ(f.d().pixel(inside), color(palette::kAccent));
  f.d().mouse_move(inside);
  f.d().draw();
  EXPECT_EQ(f.d().pixel(inside), color(palette::kAccentDark));
  const gui::Point plain_inside{plain.left() + 3, plain.center().y};
  EXPECT_EQ(f.d().pixel(plain_inside), gui::rgb(0xFFFFFF));
  f.d().mouse_move(plain_inside);
  f.d().draw();
  EXPECT_EQ(f.d().pixel(plain_inside), color(palette::kPale));
  // Focus draws the accent border on the plain button.
  const gui::Point edge{plain.left() + 0.5f, plain.center().y};
  // The pointer leaves both buttons first, so that the change seen at the edge comes from focus
  // and not from hover.
  f.d().mouse_move({400, 300});
  f.d().draw();
  EXPECT_EQ(f.d().pixel(edge), gui::rgb(0xFFFFFF));
  ASSERT_TRUE(f.d().focus("plain"));
  f.d().draw();
  EXPECT_EQ(f.d().pixel(edge), color(palette::kAccent));
}

TEST(Widgets, IconButtonHintShowsItsText) {
  Fixture f([](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(
        row()
            .p(gui::px(8))
            .child(icon_label_button("cam", "camera", "摄像头", false, false, cx, count)));
  });
  EXPECT_EQ(f.d().bounds("cam")->size, (gui::Size{34, 34}));
  EXPECT_NE(f.d().dump().find("\"camera.svg\" color=#26374b"), std::string::npos) << f.d().dump();
  // The hint needs the pointer to rest on the button for a while. The clock is manual, so
  // advancing it by 600 ms takes the place of waiting.
  f.d().mouse_move(f.d().bounds("cam")->center());
  f.d().advance(600ms);
  EXPECT_NE(f.d().dump().find("\"摄像头\" size=12 weight=400 color=#ffffff"), std::string::npos)
      << f.d().dump();
}

TEST(Widgets, ActivationKeyStopsAtTheButton) {
  // Declared before the fixture because the key handler holds a reference to it for as long as the
  // window lives.
  int parent_keys = 0;
  Fixture f([&](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(
        row()
            .on_key_down([&](const gui::KeyDownEvent&, gui::Window&, gui::App&) { ++parent_keys; })
            .child(text_button("save", "保存", true, cx, count)));
  });
  ASSERT_TRUE(f.d().focus("save"));
  f.d().draw();
  f.d().key_down("enter");
  f.d().key_down("x");
  EXPECT_EQ(parent_keys, 1);  // only the key that did nothing passed on
}

TEST(Widgets, HandlerIsDroppedWhenTheViewIsGone) {
  gui::App app;
  struct V {
    int n = 0;
  };
  std::function<void(gui::Window&, gui::App&)> run;
  {
    // The entity's handle ends with this block while the activation callback outlives it in run.
    // The callback must therefore not keep the view alive, nor touch it once it is gone.
    auto v = app.new_entity<V>(V{});
    app.update(v, [&](V&, gui::Context<V>& cx) {
      run = detail::activation(cx, [](V& self, gui::Window&, gui::Context<V>&) { ++self.n; });
    });
  }
  gui::WindowOptions o;
  o.size = {10, 10};
  struct Blank {
    gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
      return gui::into_element(gui::div());
    }
  };
  auto h = app.open_window<Blank>(
      o, [](gui::Window&, gui::App& a) { return a.new_entity<Blank>(Blank{}); });
  // The callback needs a window and an app to be called with, which is why a blank window is
  // opened. A value in r shows that the update ran to its end.
  auto r =
      app.update_window(h, [&](gui::Window& w, gui::App& a) { run(w, a); });  // no crash, no effect
  EXPECT_TRUE(r.has_value());
}

// The state a volume control is built with, the icon it must show, and what its mute button must
// report when pressed.
struct VolumeCase {
  bool muted;
  int level;
  const char* icon;
  bool reported_muted;
  int reported_level;
};

class VolumeLevelsTest : public ::testing::TestWithParam<VolumeCase> {};

// The handler records the report without changing the panel, so the control stays as the case
// describes it and one press gives exactly one report.
TEST_P(VolumeLevelsTest, IconAndMuteButtonReport) {
  const VolumeCase c = GetParam();
  Fixture f([c](Panel& p, gui::Context<Panel>& cx) {
    auto vc = volume_control("video-volume", c.muted, c.level, "静音素材", "开启素材声音", cx,
                             [](Panel& self, bool m, int l, gui::Window&, gui::Context<Panel>&) {
                               self.reports.emplace_back(m, l);
                             });
    (void)p;
    return gui::into_element(row().child(std::move(vc.mute_button)).child(std::move(vc.level_bar)));
  });
  EXPECT_NE(f.d().dump().find(std::string("svg [")), std::string::npos);
  EXPECT_NE(f.d().dump().find("\"" + std::string(c.icon) + ".svg\""), std::string::npos)
      << f.d().dump();
  ASSERT_TRUE(f.d().click("video-volume-mute"));
  ASSERT_EQ(f.state().reports.size(), 1u);
  EXPECT_EQ(f.state().reports[0], std::make_pair(c.reported_muted, c.reported_level));
}

// Level 0 counts as silent even when not muted, so a press there turns the sound on at 100 instead
// of at an inaudible 0. Otherwise the level is kept and the mute flag flips: unmuted at 40 reports
// (true, 40). The icon changes from low to full between 40 and 50.
INSTANTIATE_TEST_SUITE_P(Widgets, VolumeLevelsTest,
                         ::testing::Values(VolumeCase{false, 0, "volume-mute", false, 100},
                                           VolumeCase{false, 40, "volume-low", true, 40},
                                           VolumeCase{false, 50, "volume", true, 50},
                                           VolumeCase{true, 70, "volume-mute", false, 70},
                                           VolumeCase{true, 0, "volume-mute", false, 100}),
                         [](const ::testing::TestParamInfo<VolumeCase>& param) {
                           return std::string(param.param.muted ? "Muted" : "Unmuted") + "At" +
                                  std::to_string(param.param.level);
                         });

// Unlike the handler in the test above, this one stores the report in the panel and asks for a
// redraw, so the next frame shows the new level and mute state as in a real view.
gui::AnyElement volume_row(Panel& p, gui::Context<Panel>& cx) {
  auto vc = volume_control("v", p.muted, p.level, "静音", "开启", cx,
                           [](Panel& self, bool m, int l, gui::Window&, gui::Context<Panel>& c) {
                             self.reports.emplace_back(m, l);
                             self.muted = m;
                             self.level = l;
                             c.notify();
                           });
  return gui::into_element(gui::div().size_full().child(row()
                                                            .w(gui::px(p.bar_room))
                                                            .child(std::move(vc.mute_button))
                                                            .child(std::move(vc.level_bar))));
}

// Finds the level bar by its element kind, as the first canvas in the window's records. Without a
// canvas the bounds are empty, so a test that asserts an exact width stops there.
gui::Bounds bar_bounds(gui::TestDriver& d) {
  for (const auto& r : d.window()->element_records())
    if (r.kind == "canvas") return r.bounds;
  return {};
}

TEST(Widgets, LevelBarDragIsClampedAndEndsOnReleaseAnywhere) {
  Fixture f(volume_row);
  const gui::Bounds bar = bar_bounds(f.d());
  // The track is inset by 5 px at both ends, so a 64 px bar has 54 px of track. The positions
  // below rely on this.
  ASSERT_EQ(bar.size.width, 64);
  const float y = bar.center().y;
  f.d().mouse_move({bar.left() + 5 + 27, y});
  f.d().mouse_down({bar.left() + 5 + 27, y});  // (27 / 54) of the track
  ASSERT_FALSE(f.state().reports.empty());
  EXPECT_EQ(f.state().reports.back(), std::make_pair(false, 50));
  // The drag goes on far outside the bar, also vertically, and the level stops at the end of the
  // track.
  f.d().mouse_move({bar.left() - 300, y + 100}, gui::MouseButton::Left);
  EXPECT_EQ(f.state().reports.back(), std::make_pair(false, 0));
  f.d().mouse_move({bar.right() + 300, y}, gui::MouseButton::Left);
  EXPECT_EQ(f.state().reports.back(), std::make_pair(false, 100));
  f.d().mouse_up({bar.right() + 300, y});  // outside the bar
  const auto n = f.state().reports.size();
  // The move still claims a held left button, so it is the release before it, and not the button
  // state, that must have ended the drag.
  f.d().mouse_move({bar.left() + 10, y}, gui::MouseButton::Left);
  EXPECT_EQ(f.state().reports.size(), n);
  for (const auto& [m, l] : f.state().reports) {
    EXPECT_GE(l, 0);
    EXPECT_LE(l, 100);
  }
}

// Setting a level from the bar also unmutes: a press on a muted sound's bar reports it audible.
TEST(Widgets, APressOnAMutedBarSetsTheLevelAndUnmutes) {
  Fixture f([](Panel& p, gui::Context<Panel>& cx) {
    // Holds the panel muted until the first report. After that the handler's own value stands,
    // which lets the last check see the unmuting.
    if (p.reports.empty()) p.muted = true;
    return volume_row(p, cx);
  });
  const gui::Bounds bar = bar_bounds(f.d());
  // A quarter of the 54 px track is 13.5 px, so the press lands 18.5 px from the bar's left edge
  // and reports 25.
  const gui::Point quarter{bar.left() + 5 + (bar.size.width - 10) * 0.25f, bar.center().y};
  f.d().mouse_move(quarter);
  f.d().mouse_down(quarter);
  ASSERT_FALSE(f.state().reports.empty());
  EXPECT_EQ(f.state().reports.front(), std::make_pair(false, 25));
  f.d().mouse_up(quarter);
  EXPECT_FALSE(f.state().muted);
}

TEST(Widgets, SqueezedLevelBarIsInertWhileTheMuteButtonWorks) {
  Fixture f([](Panel& p, gui::Context<Panel>& cx) {
    p.bar_room = 26 + 20;  // the bar gives way first
    return volume_row(p, cx);
  });
  const gui::Bounds bar = bar_bounds(f.d());
  EXPECT_LT(bar.size.width, kLevelBarMinWidth);
  // The press lands on the bar itself, yet nothing may be reported: below the minimum width it
  // takes no input.
  f.d().click(bar.center());
  EXPECT_TRUE(f.state().reports.empty());
  ASSERT_TRUE(f.d().click("v-mute"));
  ASSERT_EQ(f.state().reports.size(), 1u);
  // The 40 is the panel's starting level, which the mute button passes on unchanged.
  EXPECT_EQ(f.state().reports[0], std::make_pair(true, 40));
}

// The slider at a given width: its hit area, the ends of its track and its knob.
gui::AnyElement sized_slider(Panel& p, gui::Context<Panel>& cx) {
  auto vc = volume_control("s", false, p.level, "静音", "开启", cx,
                           [](Panel& self, bool m, int l, gui::Window&, gui::Context<Panel>&) {
                             self.reports.emplace_back(m, l);
                           });
  // The width is fixed and shrinking is turned off, so the layout cannot alter the size a case
  // asks for. The mute button is left out, which makes the bar the only child of the row.
  vc.level_bar.w(gui::px(p.bar_room)).flex_shrink_0();
  return gui::into_element(gui::div().size_full().child(row().child(std::move(vc.level_bar))));
}

struct SliderCase {
  const char* name;
  float width;
  float press;  // from the bar's left edge; < 0: from its right edge
  // Empty when the bar is too narrow and the press must report nothing.
  std::optional<int> level;
};

class SliderPress : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderPress, ReportsTheTrackPosition) {
  const SliderCase& c = GetParam();
  Fixture f([&c](Panel& p, gui::Context<Panel>& cx) {
    p.bar_room = c.width;
    return sized_slider(p, cx);
  });
  const gui::Bounds bar = bar_bounds(f.d());
  ASSERT_EQ(bar.size.width, c.width);
  // For a 110 px bar, a press of -5 becomes 105 px from the left, which is the right end of the
  // track.
  const float x = c.press >= 0 ? bar.left() + c.press : bar.right() + c.press;
  f.d().mouse_move({x, bar.center().y});
  f.d().mouse_down({x, bar.center().y});
  if (!c.level) {
    EXPECT_TRUE(f.state().reports.empty());
    return;
  }
  ASSERT_EQ(f.state().reports.size(), 1u);
  EXPECT_EQ(f.state().reports[0], std::make_pair(false, *c.level));
}

// At 110 px the track is 100 px long, so one pixel is one level and a press at 5 + 25 gives 25. At
// 28 px the track is 18 px and a press at 14 is 9 / 18, or 50. One pixel less and the bar is
// inert.
INSTANTIATE_TEST_SUITE_P(Widgets, SliderPress,
                         ::testing::Values(SliderCase{"27 px is inert", 27, 13, std::nullopt},
                                           SliderCase{"28 px works", 28, 14, 50},
                                           SliderCase{"track left end", 110, 5, 0},
                                           SliderCase{"left of the track", 110, 1, 0},
                                           SliderCase{"track right end", 110, -5, 100},
                                           SliderCase{"right of the track", 110, -1, 100},
                                           SliderCase{"a quarter", 110, 5 + 25, 25}),
                         [](const auto& p) {
                           std::string n;
                           // The case names contain spaces, which GoogleTest does not accept in a
                           // test name: "a quarter" becomes "a_quarter".
                           for (char ch : std::string(p.param.name))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(Widgets, SliderKnobSitsAtTheValue) {
  Fixture f([](Panel& p, gui::Context<Panel>& cx) {
    p.bar_room = 110;
    p.level = 50;
    return sized_slider(p, cx);
  });
  const gui::Bounds bar = bar_bounds(f.d());
  const float y = bar.center().y;
  // Level 50 puts the knob's centre at 5 + 50 = 55 px. Seven pixels further is already outside it,
  // 30 lies on the filled part and 80 on the rest of the track.
  EXPECT_EQ(f.d().pixel({bar.left() + 55, y}), gui::rgb(palette::kLevelKnob));
  EXPECT_NE(f.d().pixel({bar.left() + 55 + 7, y}), gui::rgb(palette::kLevelKnob));
  EXPECT_EQ(f.d().pixel({bar.left() + 30, y}), gui::rgb(palette::kLevelFill));
  EXPECT_EQ(f.d().pixel({bar.left() + 80, y}), gui::rgb(palette::kLevelTrack));
}

TEST(Widgets, LevelAtClampsToTheTrack) {
  // The arguments are the pointer's x, the bar's left edge and its width. The track runs from 105
  // to 159, so 132 is 27 / 54, or 50.
  EXPECT_EQ(level_at(0, 100, 64), 0);
  EXPECT_EQ(level_at(105, 100, 64), 0);
  EXPECT_EQ(level_at(132, 100, 64), 50);
  EXPECT_EQ(level_at(159, 100, 64), 100);
  EXPECT_EQ(level_at(1e6f, 100, 64), 100);
}

TEST(Widgets, SwitchHintText) {
  // The hint names what a press would do, so it is the opposite of the current state. A label that
  // already starts with "允许" has that word swapped instead of getting a second verb in front.
  EXPECT_EQ(switch_hint_text("允许发言", true), "禁止发言");
  EXPECT_EQ(switch_hint_text("允许发言", false), "允许发言");
  EXPECT_EQ(switch_hint_text("麦克风", true), "禁止麦克风");
  EXPECT_EQ(switch_hint_text("麦克风", false), "允许麦克风");
  EXPECT_EQ(switch_hint_text("允许", true), "禁止");
}

TEST(Widgets, SwitchRowTogglesAndShowsItsHint) {
  Fixture f([](Panel& p, gui::Context<Panel>& cx) {
    return gui::into_element(
        column()
            .w(gui::px(240))
            .child(switch_row("mic", "允许发言", p.on, cx,
                              [](Panel& self, gui::Window&, gui::Context<Panel>& c) {
                                self.on = !self.on;
                                c.notify();
                              })));
  });
  const gui::Bounds b = *f.d().bounds("mic");
  EXPECT_EQ(b.size, (gui::Size{240, 28}));
  f.d().mouse_move(b.center());
  f.d().advance(600ms);
  EXPECT_NE(f.d().dump().find("\"允许发言\""), std::string::npos);
  // The track is on the right, its knob at the start while off.
  EXPECT_EQ(f.d().pixel({b.right() - 8 - 26, b.center().y}), gui::rgb(0xFFFFFF));
  f.d().click(b.center());
  f.d().draw();
  EXPECT_TRUE(f.state().on);
  // The same point that showed the white knob now shows the track's accent colour, because the
  // knob has moved to the other end.
  EXPECT_EQ(f.d().pixel({b.right() - 8 - 26, b.center().y}), gui::rgb(palette::kAccent));
  // Leaving and entering again starts a new hover, so the hint is built from the state after the
  // click.
  f.d().mouse_move({400, 300});
  f.d().mouse_move(b.center());
  f.d().advance(600ms);
  EXPECT_NE(f.d().dump().find("\"禁止发言\""), std::string::npos);
}

TEST(Widgets, LegendSwatchesKeepTheirSizeAndColourWhenSqueezed) {
  const std::array<LegendEntry, 5> entries{{{0x2E9E5B, "稳"},
                                            {0xD4B43A, "刚会"},
                                            {0x3B82F6, "该复习"},
                                            {0xE0433C, "没学会一个很长很长很长的说明"},
                                            {0xE3E8EE, "还没测"}}};
  Fixture f(
      [entries](Panel&, gui::Context<Panel>&) {
        // With 4 px of padding, 32 px remain for each row, far less than the longest label needs.
        // This is what puts pressure on the swatches.
        gui::Div legend = column().id("legend").w(gui::px(40)).p(gui::px(4)).gap(gui::px(4));
        int i = 0;
        // Each row is wrapped in an element with an indexed id, so that its bounds can be looked
        // up below.
        for (gui::AnyElement& r : color_legend(entries))
          legend.child(gui::div().id(gui::ElementId("legend-row", i++)).child(std::move(r)));
        return gui::into_element(std::move(legend));
      },
      {480, 640});
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto box = f.d().bounds(gui::ElementId("legend-row", i));
    ASSERT_TRUE(box);
    // Both ends of the 10 px swatch, in the row's own colour, however long the label.
    for (float x : {1.5f, 8.5f})
      EXPECT_EQ(f.d().pixel({box->left() + x, box->center().y}), gui::rgb(entries[i].first)) << x;
  }
}

TEST(Widgets, MenuEntryRunsItsHandlerAndLightsUnderThePointer) {
  Fixture f([](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(
        column()
            .p(gui::px(8))
            .w(gui::px(260))
            .child(menu_entry("add-file", "file", "上传文件", "PDF、图片、音视频", cx, count)));
  });
  const gui::Bounds entry = *f.d().bounds("add-file");
  // Near the right edge the entry shows its background, clear of the icon and the text.
  const gui::Point spot{entry.right() - 4, entry.center().y};
  EXPECT_EQ(f.d().pixel(spot), gui::rgb(0xFFFFFF));
  f.d().mouse_move(spot);
  f.d().draw();
  EXPECT_EQ(f.d().pixel(spot), color(palette::kPale));
  EXPECT_EQ(f.d().cursor(), gui::Cursor::PointingHand);
  ASSERT_TRUE(f.d().click("add-file"));
  EXPECT_EQ(f.state().activations, 1);
  // Title over description: two lines of text in the entry.
  const std::string dump = f.d().dump();
  // The dump lists elements in order, so the title must be found at a smaller offset than the
  // description.
  const auto title = dump.find("\"上传文件\""), description = dump.find("\"PDF、图片、音视频\"");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(description, std::string::npos);
  EXPECT_LT(title, description);
}

TEST(Widgets, SidebarIconTable) {
  // The words are not asset names: "link" gives the globe icon, while "globe" and "pen" are no
  // known words and fall back to "file". The match is case-sensitive, and an empty word falls back
  // too.
  const std::pair<const char*, const char*> table[] = {
      {"home", "home"},      {"book", "book"},         {"star", "star"},
      {"link", "globe"},     {"chart", "chart"},       {"screen", "screen"},
      {"person", "student"}, {"student", "student"},   {"people", "people"},
      {"folder", "folder"},  {"camera", "camera"},     {"calendar", "calendar"},
      {"homework", "pen"},   {"settings", "settings"}, {"globe", "file"},
      {"pen", "file"},       {"file", "file"},         {"Home", "file"},
      {"", "file"}};
  for (const auto& [word, asset] : table) EXPECT_EQ(sidebar::icon_asset(word), asset) << word;
}

TEST(Widgets, EveryTableAssetExists) {
  const auto assets = ::app::assets();
  // The icons the sidebar table can yield in the test above, together with the three volume icons.
  // Empty data means the asset is missing.
  for (const char* name :
       {"home", "book", "star", "globe", "chart", "screen", "student", "people", "folder", "camera",
        "calendar", "pen", "settings", "file", "volume", "volume-low", "volume-mute"}) {
    EXPECT_FALSE(assets->load(std::string(name) + ".svg").empty()) << name;
  }
}

// Puts several widgets on one page, saves it as a PNG and reads that file back, so the colours are
// checked in the saved picture. The picture also stays in the build folder to be looked at.
TEST(Widgets, GalleryCapture) {
  Fixture f([](Panel&, gui::Context<Panel>& cx) {
    return gui::into_element(
        column()
            .size_full()
            .p(gui::px(16))
            .gap(gui::px(12))
            .bg(color(palette::kWhite))
            .child(page_title("组件", "调色板与控件"))
            .child(row()
                       .gap(gui::px(8))
                       .child(text_button("filled", "保存", true, cx, count))
                       .child(text_button("plain", "取消", false, cx, count))
                       .child(badge("新")))
            .child(row()
                       .gap(gui::px(4))
                       .p(gui::px(6))
                       .bg(gui::rgb(0x2B3033))
                       .child(toggle_button("toggle", "画笔", true, cx, count))
                       .child(vertical_divider(true))
                       .child(icon_label_button("icon", "camera", "摄像头", true, true, cx, count)))
            .child(card(column()
                            .id("card")
                            .w(gui::px(240))
                            .p(gui::px(8))
                            .child(switch_row("sw", "允许发言", true, cx, count)))));
  });
  const std::string path = std::string(PELU_BINARY_DIR) + "/widget-gallery.png";
  ASSERT_TRUE(f.d().save_png(path));
  QImage png(QString::fromStdString(path));
  ASSERT_FALSE(png.isNull());
  // Coordinates are cut to whole pixels, so a point half-way into a pixel reads that pixel.
  auto at = [&](gui::Point p) {
    const QColor c = png.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
    return gui::rgb(static_cast<std::uint32_t>((c.red() << 16) | (c.green() << 8) | c.blue()));
  };
  const gui::Bounds filled = *f.d().bounds("filled");
  EXPECT_EQ(filled.size.height, 30);
  EXPECT_EQ(at({filled.left() + 4, filled.center().y}), gui::rgb(palette::kAccent));
  const gui::Bounds toggle = *f.d().bounds("toggle");
  EXPECT_EQ(at({toggle.left() + 3, toggle.center().y}), gui::rgb(palette::kDarkActive));
  const gui::Bounds icon_btn = *f.d().bounds("icon");
  EXPECT_EQ(icon_btn.size, (gui::Size{34, 34}));
  EXPECT_EQ(at({icon_btn.left() + 3, icon_btn.top() + 17}), gui::rgb(palette::kAccent));
  const gui::Bounds card_box = *f.d().bounds("card");
  EXPECT_EQ(at({card_box.left(), card_box.center().y}), gui::rgb(palette::kLine));  // card border
  const gui::Bounds sw = *f.d().bounds("sw");
  // 8 px is the row's padding, and 3 px further in lies on the track, left of its right end and
  // clear of the knob.
  EXPECT_EQ(at({sw.right() - 8 - 3, sw.center().y}), gui::rgb(palette::kAccent));  // track, on
}

}  // namespace
}  // namespace workspace::ui
