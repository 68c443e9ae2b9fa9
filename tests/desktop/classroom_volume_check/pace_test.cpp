// The volume stage's pace on the manual clock in a real offscreen window: pauses in whole 60 ms
// cycles, a wait that gives up with its own message after its 160th false answer (or settles
// 240 ms after a true one), a closed window, and the shots in the named folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/control/temp_folder.hpp"
#include "desktop/classroom_volume_check/pace.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"

namespace classroom_volume_check {
namespace {

using namespace std::chrono_literals;

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
    return gui::into_element(gui::div().size_full().bg(gui::rgba(0x336699FF)));
  }
};

struct Harness {
  Harness() : app({.manual_clock = true}) {
    gui::WindowOptions o;
    o.size = {200, 120};
    window = app.open_window<Blank>(
        o, [](gui::Window&, gui::App& a) { return a.new_entity<Blank>(Blank{}); });
    app.run_until_parked();
  }
  // The body as a check: its failure sentence, the waits it slept and the clock it took.
  struct Outcome {
    std::optional<std::string> failure;
    gui::Duration waited{}, took{};
  };
  // Runs one coroutine to its end on the manual clock. body stays alive until run returns, which
  // matters because a lambda coroutine reads its captures from the closure and not from its own
  // frame.
  Outcome run(std::function<gui::Task<void>(Pace&)> body) {
    Outcome out;
    bool done = false;
    const gui::TimePoint start = app.foreground().now();
    check_support::start_check(
        app,
        [&](std::string_view line, int) {
          out.failure = std::string(line);
          done = true;
        },
        [&](check_support::Waits& waits) -> gui::Task<void> {
          Pace pace{app, window, waits};
          // The destructor takes the total, so the waits are counted whether the body finishes or
          // a failure breaks it off; the 160-try test reads waited after a failure.
          struct Count {
            check_support::Waits& w;
            gui::Duration& out;
            ~Count() { out = w.total(); }
          } count{waits, out.waited};
          co_await app.foreground().spawn([&] { return body(pace); });
          done = true;
        });
    // 2000 steps of 10 ms are 20 s of clock, enough for the longest wait here, 160 × 60 ms = 9.6
    // s. Without the bound a body that never ends would hang the test.
    for (int i = 0; i < 2000 && !done; ++i) app.advance_clock(10ms);
    out.took = app.foreground().now() - start;
    return out;
  }
  gui::App app;
  gui::WindowHandle<Blank> window;
};

TEST(VolumePace, PausesInWholeCycles) {
  // Part cycles are dropped, so 119 ms is one cycle and 59 ms none; a negative pause gives 0, not
  // -1.
  const struct {
    std::chrono::milliseconds pause;
    std::int64_t cycles;
  } cases[] = {{0ms, 0}, {59ms, 0}, {60ms, 1}, {119ms, 1}, {360ms, 6}, {-60ms, 0}};
  for (const auto& c : cases) EXPECT_EQ(pause_cycles(c.pause), c.cycles) << c.pause.count();
  Harness h;
  const auto slept = h.run([](Pace& p) -> gui::Task<void> { co_await p.pause(119ms); });
  EXPECT_FALSE(slept.failure);
  EXPECT_EQ(slept.waited, 60ms);
}

TEST(VolumePace, WaitGivesUpWithItsMessageAfter160Tries) {
  Harness h;
  int asked = 0;
  const auto never = h.run([&](Pace& p) -> gui::Task<void> {
    co_await p.wait_until("the video did not load", [&](gui::Window&, gui::App&) {
      ++asked;
      return false;
    });
  });
  EXPECT_EQ(never.failure, "the video did not load");
  EXPECT_EQ(asked, 160);
  EXPECT_EQ(never.waited, 160 * 60ms);

  asked = 0;
  const auto third = h.run([&](Pace& p) -> gui::Task<void> {
    co_await p.wait_until("never seen", [&](gui::Window&, gui::App&) { return ++asked == 3; });
  });
  EXPECT_FALSE(third.failure);
  EXPECT_EQ(asked, 3);
  // Three asks cost three cycles, so the true answer's own cycle is paid too: 180 ms + 240 ms =
  // 420 ms.
  EXPECT_EQ(third.waited, 3 * 60ms + 240ms);
}

TEST(VolumePace, ClosedWindowEndsThePause) {
  Harness h;
  const auto closed = h.run([&](Pace& p) -> gui::Task<void> {
    // The window goes from inside the running body, so it is the pause that finds it missing and
    // ends the check.
    h.app.close_window(h.window);
    co_await p.pause(120ms);
  });
  EXPECT_EQ(closed.failure, std::string(kWindowGone));
}

TEST(VolumePace, ShotsGoToTheNamedFolderOnly) {
  TempFolder folder;
  Harness h;
  gui::TestDriver driver(h.app, h.window);
  driver.draw();
  ASSERT_NE(driver.window(), nullptr);
  ::unsetenv("WEXA_UI_SHOT_DIR");
  // Nothing may be written while the variable is unset; it is cleared first because the
  // environment of the test run could already name a folder.
  save_shot(*driver.window(), "volume-video");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  ::setenv("WEXA_UI_SHOT_DIR", folder.path().c_str(), 1);
  save_shot(*driver.window(), "volume-video");
  ::unsetenv("WEXA_UI_SHOT_DIR");
  // The variable is cleared before these assertions, since an ASSERT that fails leaves the test at
  // once and would pass the setting on to later tests in the process.
  const auto shot = folder.path() / "volume-video.png";
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 0u);
}

}  // namespace
}  // namespace classroom_volume_check
