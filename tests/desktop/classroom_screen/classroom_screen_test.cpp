// The screen-sharing pieces of the classroom window in an offscreen window: the picker's
// sections, sizes and texts, a picked tile, closing it, the own-share card and the remote view.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/app/assets.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/workspace/classroom_screen/classroom_screen.hpp"

namespace workspace::classroom_screen {
namespace {

// View and record in one: the fixture fills build before the entity is made, render hands the
// drawing to it, and the callbacks write picked, closed and stopped, which the tests read back
// through Fixture::s().
struct Stage {
  std::vector<Source> sources;
  bool permission = true;
  float board_width = 1000, board_height = 700;
  std::optional<std::uint32_t> picked;
  int closed = 0, stopped = 0;
  std::function<gui::AnyElement(Stage&, gui::Context<Stage>&)> build;
  gui::AnyElement render(gui::Window&, gui::Context<Stage>& cx) { return build(*this, cx); }
};

// Passes the stage's own fields on, so a test describes its case by the Stage it gives the
// fixture. Neither callback takes the picker down; it is drawn again after a close, which lets one
// test close it twice.
gui::AnyElement picker(Stage& s, gui::Context<Stage>& cx) {
  return gui::into_element(gui::div().size_full().position_relative().child(source_picker(
      s.sources, s.permission, s.board_width, s.board_height, cx,
      [](Stage& st, std::uint32_t index, gui::Window&, gui::Context<Stage>& c) {
        st.picked = index;
        c.notify();
      },
      [](Stage& st, gui::Window&, gui::Context<Stage>& c) {
        ++st.closed;
        c.notify();
      })));
}

struct Fixture {
  explicit Fixture(Stage initial,
                   std::function<gui::AnyElement(Stage&, gui::Context<Stage>&)> build = picker)
      : app({.manual_clock = true}) {
    app.set_assets(::app::assets());
    gui::WindowOptions o;
    o.size = {1100, 800};
    initial.build = std::move(build);
    // The entity moves out of the constructor's own parameter, so the root view has to be made
    // once and before the constructor returns.
    handle = app.open_window<Stage>(o, [&](gui::Window&, gui::App& a) {
      stage = a.new_entity<Stage>([&](gui::Context<Stage>&) { return std::move(initial); });
      return stage;
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  const Stage& s() { return app.read(stage); }
  bool shows(const gui::ElementId& id) { return driver->bounds(id).has_value(); }
  // Searches the dump of the whole tree, so a short word also matches inside a longer text unless
  // its quotes are part of the search.
  bool says(std::string_view words) { return driver->dump().find(words) != std::string::npos; }
  gui::App app;
  gui::Entity<Stage> stage;
  gui::WindowHandle<Stage> handle;
  // Optional because it needs the open window, which exists only once the constructor's body runs;
  // declared last, it is destroyed before the app it drives.
  std::optional<gui::TestDriver> driver;
};

Source screen(std::uint32_t index, std::string name) {
  return Source{index, std::move(name), nullptr, false};
}
Source window(std::uint32_t index, std::string name) {
  return Source{index, std::move(name), nullptr, true};
}

TEST(ScreenPicker, TheDialogFollowsTheBoardViewport) {
  // The pairs fit the board's width less 48, held between 240 and 696: 600 gives 552, 1000 would
  // give 952 and stops at 696, 280 would give 232 and rises to 240.
  for (const auto& [w, want] :
       std::vector<std::pair<float, float>>{{280, 240}, {1000, 696}, {600, 552}, {100, 240}}) {
    EXPECT_EQ(picker_width(w), want) << w;
  }
  // The height also loses 48 and has a floor of 200: 700 gives 652, while 200 would give 152 and
  // stays at 200.
  for (const auto& [h, want] :
       std::vector<std::pair<float, float>>{{200, 200}, {100, 200}, {700, 652}}) {
    EXPECT_EQ(picker_max_height(h), want) << h;
  }
  // The window is 1100 wide, so a dialog of 240 shows that the board's width decides, not the
  // window's.
  Fixture f(Stage{.sources = {screen(0, "屏幕 1")}, .board_width = 280});
  EXPECT_FLOAT_EQ(f.driver->bounds(gui::ElementId("screen-picker-dialog"))->size.width, 240);
}

TEST(ScreenPicker, SectionsAppearOnlyForTheKindsListed) {
  struct Case {
    std::vector<Source> sources;
    bool screens, windows;
  };
  for (const Case& c : std::vector<Case>{{{screen(0, "屏幕 1"), window(1, "记事本")}, true, true},
                                         {{window(3, "记事本"), window(4, "浏览器")}, false, true},
                                         {{screen(0, "屏幕 1")}, true, false}}) {
    Fixture f(Stage{.sources = c.sources});
    ASSERT_TRUE(f.shows(gui::ElementId("screen-sources")));
    // With its quotes the heading does not match a tile named 屏幕 1, whose closing quote comes
    // after the number.
    EXPECT_EQ(f.says("\"屏幕\""), c.screens);
    EXPECT_EQ(f.says("\"窗口\""), c.windows);
    for (const Source& s : c.sources)
      EXPECT_TRUE(f.shows(gui::ElementId("screen-source", s.index))) << s.name;
  }
}

TEST(ScreenPicker, AnEmptyListOrNoPermissionSaySoInsteadOfTiles) {
  Fixture empty(Stage{});
  EXPECT_TRUE(empty.says("没有找到可以共享的屏幕或窗口"));
  EXPECT_FALSE(empty.shows(gui::ElementId("screen-sources")));
  // A screen is listed here, so the missing tile comes from the refused permission and not from an
  // empty list.
  Fixture refused(Stage{.sources = {screen(0, "屏幕 1")}, .permission = false});
  EXPECT_TRUE(refused.says("需要允许佩露中文录制屏幕"));
  EXPECT_TRUE(refused.says("请在系统弹出的共享询问中允许佩露中文，然后重新点击「共享屏幕」。"));
  EXPECT_FALSE(refused.says("系统设置"));
  EXPECT_FALSE(refused.shows(gui::ElementId("screen-source", 0)));
}

TEST(ScreenPicker, ATilePicksItsIndexAndAPressOutsideOrCancelCloses) {
  Fixture f(Stage{.sources = {screen(0, "屏幕 1"), window(7, std::string(300, 'w'))}});
  // A long name stays on its tile's one line.
  const auto tile = f.driver->bounds(gui::ElementId("screen-source", 7));
  ASSERT_TRUE(tile);
  EXPECT_FLOAT_EQ(tile->size.width, 200);
  EXPECT_LT(tile->size.height, 113 + 40);
  ASSERT_TRUE(f.driver->click(gui::ElementId("screen-source", 7)));
  EXPECT_EQ(f.s().picked, 7u);
  EXPECT_EQ(f.s().closed, 0);
  f.driver->click(gui::Point{8, 8});
  EXPECT_EQ(f.s().closed, 1);
  f.driver->draw();
  ASSERT_TRUE(f.driver->click(gui::ElementId("close-screen-picker")));
  EXPECT_EQ(f.s().closed, 2);
}

TEST(ScreenShareViews, TheOwnCardNamesTheShareOnlyWhenNamedAndTheRemoteViewItsSharer) {
  // Makes a build for the fixture around one share name. The inner lambda keeps only the pointer,
  // so the name must outlive it, as a string literal does.
  const auto own = [](const char* name) {
    return [name](Stage& s, gui::Context<Stage>& cx) {
      (void)s;
      return gui::into_element(
          own_share_card(name, cx, [](Stage& st, gui::Window&, gui::Context<Stage>& c) {
            ++st.stopped;
            c.notify();
          }));
    };
  };
  Fixture named(Stage{}, own("记事本"));
  EXPECT_TRUE(named.says("「记事本」"));
  EXPECT_TRUE(named.says("你正在共享屏幕"));
  ASSERT_TRUE(named.driver->click(gui::ElementId("stop-share")));
  EXPECT_EQ(named.s().stopped, 1);
  Fixture unnamed(Stage{}, own(""));
  // The opening bracket belongs to a name, so its absence shows that an empty name leaves no empty
  // pair behind.
  EXPECT_FALSE(unnamed.says("「"));

  EXPECT_EQ(sharer_caption(std::string("王老师")), "王老师正在共享屏幕");
  EXPECT_EQ(sharer_caption(std::nullopt), "对方正在共享屏幕");
  Fixture waiting(Stage{}, [](Stage&, gui::Context<Stage>&) {
    return gui::into_element(remote_share_view(nullptr, std::nullopt));
  });
  EXPECT_TRUE(waiting.says("正在接收共享画面…"));
  EXPECT_TRUE(waiting.says("对方正在共享屏幕"));
}

}  // namespace
}  // namespace workspace::classroom_screen
