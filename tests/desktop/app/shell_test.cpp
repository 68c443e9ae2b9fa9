// The main window, its content choice, the watchdogs, and the tray's decisions, offscreen. An
// offscreen session has no system tray, so the tray's own icon is not tested here; its no-tray
// path is.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "desktop/app/main_window.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/app/watchdogs.hpp"
#include "desktop/gui/platform/menus.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"
#include "desktop/tray/tray.hpp"

namespace app {
namespace {

using namespace std::chrono_literals;

// These tests start the program's window offscreen with run_main_window and check its content,
// menu, closing and tray behaviour. The clock is manual: run_until_parked() lets queued work run
// and advance_clock() fires timers, so long timeouts cost no real time. Nothing ends the test
// process, since Ended records the line and exit code a watchdog asks for and on_quit callbacks
// just set a flag. Tray code finds its window through the tray::MainWindow global, so tests that
// need it set that before they call in.
struct Ended {
  std::vector<std::pair<std::string, int>> calls;
  // The returned function holds a pointer to this object, so the object must outlive the watchdog.
  // The line is copied because a view may not last beyond the call.
  EndProcess end() {
    return [this](std::string_view line, int code) { calls.emplace_back(std::string(line), code); };
  }
};

struct RootCase {
  const char* name;
  Arguments arguments;
  RootContent content;
};

class RootSelection : public ::testing::TestWithParam<RootCase> {};

// Goes through read_start_flags, so the cases cover flag reading and content choice together.
TEST_P(RootSelection, FirstRuleWins) {
  EXPECT_EQ(select_root_content(read_start_flags(GetParam().arguments)), GetParam().content);
}

// Several cases name the weaker option first, which shows that rank decides and not the order
// typed. Courseware beats text, text and video each beat scene, scene beats scene_rtc, and
// classroom beats studio. A courseware check without its value falls back to the product.
INSTANTIATE_TEST_SUITE_P(
    Flags, RootSelection,
    ::testing::Values(
        RootCase{"none", {"p"}, RootContent::Product},
        RootCase{"courseware_over_text",
                 {"p", "--text-smoke", "--courseware-check", "a"},
                 RootContent::CoursewareCheck},
        RootCase{"courseware_without_value", {"p", "--courseware-check"}, RootContent::Product},
        RootCase{"text_over_scene", {"p", "--scene-smoke", "--text-smoke"}, RootContent::TextCheck},
        RootCase{"video_over_scene",
                 {"p", "--scene-smoke", "--video-object-smoke"},
                 RootContent::VideoObjectCheck},
        RootCase{
            "scene", {"p", "--scene-smoke", "--scene-rtc-smoke"}, RootContent::SceneImportChecks},
        RootCase{"scene_rtc", {"p", "--scene-rtc-smoke"}, RootContent::SceneRtcCheck},
        RootCase{"classroom_over_studio",
                 {"p", "--studio", "--classroom-ui-smoke"},
                 RootContent::ClassroomCheck},
        RootCase{"smoke_is_studio", {"p", "--smoke"}, RootContent::Studio}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The program's own order decides: the family check is typed first here but comes second.
TEST(RootSelection, ProductChecksStartTogetherInOrder) {
  EXPECT_EQ(product_checks({"p", "--family-ui-smoke", "--product-ui-smoke"}),
            (std::vector<std::string>{"--product-ui-smoke", "--family-ui-smoke"}));
}

TEST(MainWindow, NormalStartWithoutATrayLetsTheCloseQuit) {
  gui::App application({.manual_clock = true});
  bool quit = false;
  application.on_quit([&](gui::App&) { quit = true; });
  // Kept in a variable because the start needs both the parsed flags and the raw arguments.
  const Arguments arguments{"peluclass"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  EXPECT_FALSE(run.tray);  // offscreen: no system tray
  EXPECT_TRUE(run.menus);
  gui::TestDriver driver(application, run.window);
  driver.draw();
  EXPECT_EQ(driver.window()->native_widget()->windowTitle().toStdString(),
            std::string("PeluClass · 佩露中文 ") + PELU_VERSION);
  // The window opens at 1300 × 900, and the minimum checked below lets it shrink to 1000 × 720.
  EXPECT_EQ(driver.window()->viewport_size().width, 1300);
  EXPECT_EQ(driver.window()->viewport_size().height, 900);
  EXPECT_EQ(driver.window()->native_widget()->minimumSize(), QSize(1000, 720));
  EXPECT_TRUE(driver.bounds(gui::ElementId("product-root")));
  ASSERT_EQ(gui::menus(application).size(), 1u);
  EXPECT_EQ(gui::menus(application)[0].name, "PeluClass · 佩露中文");
  // ASSERT, because the lines below index into the items and would read past the end of a shorter
  // menu.
  ASSERT_EQ(gui::menus(application)[0].items.size(), 3u);
  EXPECT_EQ(gui::menus(application)[0].items[0].name, "检查更新…");
  EXPECT_TRUE(gui::menus(application)[0].items[1].is_separator());
  // Nothing could show a hidden window again, so the close is not turned into a hide.
  driver.window()->native_widget()->close();
  // The native close only has its full effect once the queued work has run, so the window count
  // and the quit flag are read after this.
  application.run_until_parked();
  EXPECT_TRUE(application.windows().empty());
  EXPECT_TRUE(quit);
}

TEST(MainWindow, StudioHasItsTitleNoMenuAndQuitsOnClose) {
  gui::App application({.manual_clock = true});
  bool quit = false;
  application.on_quit([&](gui::App&) { quit = true; });
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  EXPECT_FALSE(run.tray);
  // The studio start skips the application menu, in contrast to the normal start above.
  EXPECT_FALSE(run.menus);
  gui::TestDriver driver(application, run.window);
  driver.draw();
  EXPECT_EQ(driver.window()->native_widget()->windowTitle().toStdString(),
            "PeluClass · 原生媒体实验室");
  EXPECT_TRUE(driver.bounds(gui::ElementId("studio-root")));
  driver.window()->native_widget()->close();
  application.run_until_parked();
  EXPECT_TRUE(quit);
}

TEST(MainWindow, CoursewareCheckKeepsTheMenu) {
  gui::App application({.manual_clock = true});
  const Arguments arguments{"peluclass", "--courseware-check", "entry.html"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  EXPECT_FALSE(run.tray);
  // The courseware check shows the board and not the product, yet it is not among the starts that
  // drop the menu.
  EXPECT_TRUE(run.menus);
  gui::TestDriver driver(application, run.window);
  driver.draw();
  EXPECT_TRUE(driver.bounds(gui::ElementId("board-root")));
}

TEST(MainWindow, TabMovesFocusOnlyInsideTheWorkbenchContext) {
  gui::App application({.manual_clock = true});
  const Arguments arguments{"peluclass", "--studio"};
  (void)run_main_window(read_start_flags(arguments), arguments, application);
  const auto& bindings = application.keymap().bindings();
  // Requires the action under exactly the workbench context, so a binding that applied everywhere
  // would not satisfy it. No key is pressed here; just the key map is read.
  auto bound = [&](const char* name) {
    return std::any_of(bindings.begin(), bindings.end(), [&](const gui::KeyBinding& b) {
      return b.action->name() == name && b.context == kWorkbenchContext;
    });
  };
  EXPECT_TRUE(bound("workbench::NextFocus"));
  EXPECT_TRUE(bound("workbench::PreviousFocus"));
}

TEST(Watchdogs, SmokeTimeoutAfterThirtySeconds) {
  gui::App application({.manual_clock = true});
  Ended ended;
  smoke_timeout_watchdog(application, ended.end());
  // Lets the watchdog's queued work run before the clock moves, so that its wait begins at time
  // zero.
  application.run_until_parked();
  // One millisecond short of thirty seconds must do nothing, and the next one must end the run, so
  // the limit is tested exactly.
  application.advance_clock(29'999ms);
  EXPECT_TRUE(ended.calls.empty());
  application.advance_clock(1ms);
  ASSERT_EQ(ended.calls.size(), 1u);
  EXPECT_EQ(ended.calls[0], (std::pair<std::string, int>{"SMOKE_TIMEOUT", 2}));
}

TEST(Watchdogs, SmokeStepsRetryUntilDoneThenAdvanceToFifteen) {
  gui::App application({.manual_clock = true});
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  std::vector<int> seen;
  int tries_of_three = 0;
  run_smoke_steps(application, run.window, [&](gui::Window&, gui::App&, std::uint8_t step) {
    seen.push_back(step);
    // True means that the step is done. The counter moves only on step 3, which answers false
    // twice and true on the third try.
    return step != 3 || ++tries_of_three == 3;
  });
  application.run_until_parked();
  // More ticks than the 18 calls need, so a step after 15 would show up in the count.
  for (int i = 0; i < 40; ++i) application.advance_clock(32ms);
  // Fifteen steps run once and step 3 three times, which fills places 3 to 5 of the list.
  ASSERT_EQ(seen.size(), 18u);  // 16 steps, step 3 tried three times
  EXPECT_EQ(seen[3], 3);
  EXPECT_EQ(seen[5], 3);
  EXPECT_EQ(seen.back(), 15);
}

TEST(Watchdogs, MediaCheckFailsTimesOutOrFinishes) {
  for (const char* mode : {"fail", "hang", "finish"}) {
    gui::App application({.manual_clock = true});
    bool quit = false;
    application.on_quit([&](gui::App&) { quit = true; });
    const Arguments arguments{"peluclass", "--studio"};
    auto run = run_main_window(read_start_flags(arguments), arguments, application);
    Ended ended;
    int steps = 0;
    // The callback has three answers: an error ends the check as failed, false asks for another
    // try, and true finishes it.
    media_check_driver(
        application, run.window,
        [&](gui::Window&, gui::App&) -> std::expected<bool, std::string> {
          ++steps;
          // Failing on the second call shows that the first answer, false, led to a retry.
          if (std::string_view(mode) == "fail" && steps == 2) return std::unexpected("no remote");
          return std::string_view(mode) == "finish" && steps == 3;
        },
        ended.end());
    application.run_until_parked();
    // At most 400 × 200 ms = 80 s, beyond the timeout, so the hanging mode ends by itself and a
    // broken watchdog cannot loop for ever.
    for (int i = 0; i < 400 && ended.calls.empty() && !quit; ++i) application.advance_clock(200ms);
    if (std::string_view(mode) == "fail") {
      ASSERT_EQ(ended.calls.size(), 1u);
      EXPECT_EQ(ended.calls[0], (std::pair<std::string, int>{"MEDIA_CHECK_FAILED: no remote", 1}));
    } else if (std::string_view(mode) == "hang") {
      ASSERT_EQ(ended.calls.size(), 1u);
      EXPECT_EQ(ended.calls[0], (std::pair<std::string, int>{"MEDIA_CHECK_TIMEOUT", 2}));
      EXPECT_EQ(steps, 330);  // the first step after 66 s: 65 whole seconds exceeded
    } else {
      // Success leaves through the application's normal quit. Only failure and timeout end the
      // process with a line and a code.
      EXPECT_TRUE(ended.calls.empty());
      EXPECT_TRUE(quit);
    }
  }
}

TEST(TrayDecisions, QuitPercentage) {
  // 1234 of 10000 is 12.34 percent and gives 12.
  EXPECT_EQ(tray::quit_percentage({true, 1234, 10000}), 12u);
  EXPECT_EQ(tray::quit_percentage({true, 0, 0}), 0u);
  // With the first field false the numbers are ignored, although 50 of 100 would be half.
  EXPECT_EQ(tray::quit_percentage({false, 50, 100}), 0u);
  // A total of 0 counts as 1: clamped instead of "5000%".
  EXPECT_EQ(tray::quit_percentage({true, 50, 0}), 100u);
  // 300 of 200 would be 150 percent and is held at 100.
  EXPECT_EQ(tray::quit_percentage({true, 300, 200}), 100u);
  EXPECT_EQ(tray::quit_message(12), "录像还在上传（12%）");
}

TEST(TrayDecisions, QuitWithoutUploadQuitsAtOnce) {
  gui::App application({.manual_clock = true});
  bool quit = false;
  application.on_quit([&](gui::App&) { quit = true; });
  // No upload state has been set on this application, and that counts as nothing to wait for, so
  // no question is asked.
  tray::quit_app(application);
  EXPECT_TRUE(quit);
}

// While a recording uploads, quitting asks first; "取消" keeps the program, "仍要退出" quits.
TEST(TrayDecisions, QuitDuringAnUploadAsks) {
  for (const char* answer : {"取消", "仍要退出"}) {
    gui::App application({.manual_clock = true});
    bool quit = false;
    application.on_quit([&](gui::App&) { quit = true; });
    const Arguments arguments{"peluclass", "--studio"};
    auto run = run_main_window(read_start_flags(arguments), arguments, application);
    application.set_global(tray::MainWindow{run.window});
    // The second function supplies the progress: 1234 of 10000 gives the 12% expected in the
    // question.
    application.set_global(tray::UploadState{[] { return false; },
                                             [] {
                                               return tray::UploadProgress{true, 1234, 10000};
                                             }});
    tray::quit_app(application);
    application.run_until_parked();
    QMessageBox* box = nullptr;
    // quit_app does not hand back its dialog, so it is searched for among Qt's top-level widgets.
    // Hidden boxes are passed over, as one could be left from the round before.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr) << answer;
    EXPECT_EQ(box->text().toStdString(), "录像还在上传（12%）");
    EXPECT_EQ(box->informativeText().toStdString(),
              "退出后，下次打开 PeluClass 会接着传。仍要退出吗？");
    // Asking must not quit by itself; the decision waits for a button.
    EXPECT_FALSE(quit);
    for (QAbstractButton* button : box->buttons())
      if (button->text().toStdString() == answer) button->click();
    application.run_until_parked();
    EXPECT_EQ(quit, std::string_view(answer) == "仍要退出") << answer;
    if (!quit) {
      // After cancelling, the window has to be still on screen, not merely open.
      EXPECT_TRUE(native::window_is_visible(run.window, application));
    }
  }
}

TEST(TrayDecisions, HideOnCloseKeepsTheWindowOpenEveryTime) {
  gui::App application({.manual_clock = true});
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  (void)application.update_window(run.window, [](gui::Window& w, gui::App&) {
    // The handler's answer decides whether the window closes. hide_on_close hides it and refuses
    // the close.
    w.on_should_close([](gui::Window& self, gui::App&) { return tray::hide_on_close(self); });
  });
  gui::TestDriver driver(application, run.window);
  // A second round shows that the handler stays in place after its first use and that a window
  // shown again can be hidden again.
  for (int i = 0; i < 2; ++i) {
    driver.window()->native_widget()->close();
    application.run_until_parked();
    // Still open but not visible: hiding keeps the window, so the same handle can show it later.
    ASSERT_EQ(application.windows().size(), 1u);
    EXPECT_FALSE(native::window_is_visible(run.window, application));
    application.set_global(tray::MainWindow{run.window});
    tray::show_main_window(application);
    EXPECT_TRUE(native::window_is_visible(run.window, application));
  }
}

TEST(TrayDecisions, ShowWithoutAMainWindowAndAfterCloseDoesNothing) {
  gui::App application({.manual_clock = true});
  tray::show_main_window(application);  // no MainWindow global
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  application.set_global(tray::MainWindow{run.window});
  // The global still holds the handle of the closed window, so the next call must cope with one
  // that no longer leads anywhere.
  application.close_window(run.window);
  tray::show_main_window(application);  // "window not found", dropped
  EXPECT_TRUE(application.windows().empty());
}

TEST(TrayRequests, TakeClearsAndTheLaterCommandWins) {
  (void)wexa_tray_take_request();
  // There is one slot and not a queue: the second request replaces the first, and taking it leaves
  // 0, which means no request.
  wexa_tray_set_request(1);
  wexa_tray_set_request(2);
  EXPECT_EQ(wexa_tray_take_request(), 2);
  EXPECT_EQ(wexa_tray_take_request(), 0);
  // Starts at a value other than 0, so the test can tell that the call wrote the width even though
  // it reports failure.
  std::uint32_t width = 7;
  EXPECT_EQ(wexa_tray_icon_size(&width), 0);  // no tray yet
  EXPECT_EQ(width, 0u);
}

TEST(TraySelfCheck, WithoutATrayTheCloseQuits) {
  gui::App application({.manual_clock = true});
  bool quit = false;
  application.on_quit([&](gui::App&) { quit = true; });
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  application.set_global(tray::MainWindow{run.window});
  std::string failure;
  ::testing::internal::CaptureStderr();
  tray::run_tray_check(
      application, false, [] { return std::uint64_t{0}; },
      [&](const std::string& reason) { failure = reason; });
  application.run_until_parked();
  // The check waits on a timer before it looks at the window; moving the clock 800 ms lets it go
  // on.
  application.advance_clock(800ms);
  application.run_until_parked();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Also empty if the check never finished, so the success line compared next is what proves that
  // it ran to its end.
  EXPECT_EQ(failure, "");
  EXPECT_EQ(err, "TRAY_OK tray=none close=quit\n");
  EXPECT_TRUE(quit);
}

TEST(TraySelfCheck, AHiddenWindowFailsTheFirstStep) {
  gui::App application({.manual_clock = true});
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  application.set_global(tray::MainWindow{run.window});
  (void)application.update_window(run.window, [](gui::Window& w, gui::App&) { w.hide(); });
  std::string failure;
  tray::run_tray_check(
      application, true, [] { return std::uint64_t{0}; },
      [&](const std::string& reason) { failure = reason; });
  application.run_until_parked();
  application.advance_clock(800ms);
  // The window was hidden before the check began, so the first expectation fails and its text is
  // the reason passed on.
  EXPECT_EQ(failure, "the home window starts shown");
}

TEST(WindowHandles, LookupFromInsideItsOwnUpdateFails) {
  gui::App application({.manual_clock = true});
  const Arguments arguments{"peluclass", "--studio"};
  auto run = run_main_window(read_start_flags(arguments), arguments, application);
  auto outside = native::window_hwnd(run.window, application);
  ASSERT_TRUE(outside);
  EXPECT_NE(*outside, 0);
  // During its own update the window cannot be looked up through the application. The outer result
  // says that the update ran, and the inner one carries the lookup's error.
  auto inner = application.update_window(
      run.window, [&](gui::Window&, gui::App& a) { return native::window_hwnd(run.window, a); });
  ASSERT_TRUE(inner);
  ASSERT_FALSE(*inner);
  EXPECT_EQ(inner->error(), "window not found");
  application.close_window(run.window);
  auto after = native::window_hwnd(run.window, application);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "window not found");
  // With the window gone, closing and the visibility question answer false, while the handle
  // lookup returns an error text.
  EXPECT_FALSE(native::close_window(run.window, application));
  EXPECT_FALSE(native::window_is_visible(run.window, application));
}

// The smallest view that can fill a window. It counts the close requests the hook sends it, so the
// test can see where they went.
struct RoomStandIn {
  int close_requests = 0;
  gui::AnyElement render(gui::Window&, gui::Context<RoomStandIn>&) {
    return gui::into_element(gui::div().id("room").size_full());
  }
};

TEST(WindowHandles, ClassWindowRoutesCloseWhileItsRoomViewLives) {
  gui::App application({.manual_clock = true});
  // Declared before the window because both callbacks refer to it. It is empty until the second
  // one creates the view.
  std::optional<gui::Entity<RoomStandIn>> room;
  gui::WindowOptions options;
  options.title = "class";
  // The first callback answers a close request: true means that the room took it and the window
  // stays, false lets the window close. The second builds the view and keeps a handle to it for
  // the first.
  auto window = native::open_window_with_hook<RoomStandIn>(
      application, options,
      [&](gui::App& a) {
        if (!room) return false;
        a.update(*room, [](RoomStandIn& r, gui::Context<RoomStandIn>&) { ++r.close_requests; });
        return true;
      },
      [&](gui::Window&, gui::App& a) {
        room = a.new_entity(RoomStandIn{});
        return *room;
      });
  gui::TestDriver driver(application, window);
  driver.draw();
  driver.window()->native_widget()->close();
  application.run_until_parked();
  ASSERT_EQ(application.windows().size(), 1u);
  // The request reached the room once and the window stayed open, so closing is now the room's
  // decision.
  EXPECT_EQ(application.read(*room).close_requests, 1);
  // Only the test's handle is dropped, but that is what the hook looks at, so it now answers
  // false.
  room.reset();  // the room view is gone: the same request closes the window
  driver.window()->native_widget()->close();
  application.run_until_parked();
  EXPECT_TRUE(application.windows().empty());
}

}  // namespace
}  // namespace app
