// The self-checks' shared harness: bounded step loops on a manual clock, the failure convention
// (guards given back before the ending, status 1, one sentence), screenshots that fail without
// failing the check, and fault points that vanish from a build without them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"

namespace check_support {
namespace {

using namespace std::chrono_literals;

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
    return gui::into_element(gui::div().size_full());
  }
};

// An app on the manual clock with one small open window, settled before the test body starts. Time
// moves only when a test calls run_for or advances the clock itself.
struct Harness {
  Harness() : app({.manual_clock = true}) {
    gui::WindowOptions o;
    o.size = {200, 120};
    window = app.open_window<Blank>(
        o, [](gui::Window&, gui::App& a) { return a.new_entity<Blank>(Blank{}); });
    app.run_until_parked();
  }
  // Moves the manual clock in small steps until nothing is left to run.
  void run_for(gui::Duration total) {
    // Rounds up to whole steps of 10 ms: a total of 25 ms advances the clock by 30 ms.
    for (gui::Duration passed{}; passed < total; passed += 10ms) app.advance_clock(10ms);
  }
  gui::App app;
  gui::WindowHandle<Blank> window;
};

// One entry per call of the ending, so a test can demand that a check ended exactly once.
struct Ended {
  std::vector<std::pair<std::string, int>> calls;
};

TEST(CheckSupport, LimitCountsWholeSeconds) {
  const gui::TimePoint start{};
  struct Case {
    gui::Duration passed;
    std::chrono::seconds limit;
    bool reached;
  };
  // The pairs sit on either side of the edge: 2999 ms holds only two whole seconds and misses a
  // limit of 3 s, while exactly 3 s reaches it. A limit of zero is reached at once.
  for (const Case& c : {Case{999ms, 1s, false}, Case{1000ms, 1s, true}, Case{2999ms, 3s, false},
                        Case{3s, 3s, true}, Case{0ms, 0s, true}}) {
    EXPECT_EQ(limit_reached(start, start + c.passed, c.limit), c.reached)
        << std::chrono::duration_cast<std::chrono::milliseconds>(c.passed).count();
  }
}

// A check that never finishes fails at the first poll once the limit's whole seconds passed,
// and the waits it slept are all counted.
TEST(CheckSupport, StepLoopEndsAtItsLimit) {
  Harness h;
  Ended ended;
  int steps = 0;
  std::optional<gui::TimePoint> failed_at;
  const gui::TimePoint start = h.app.foreground().now();
  gui::Duration waited{};
  start_check(
      h.app,
      [&](std::string_view line, int code) {
        ended.calls.emplace_back(line, code);
        failed_at = h.app.foreground().now();
      },
      [&](Waits& waits) -> gui::Task<void> {
        // The check's Waits is passed into the coroutine, so the total is copied out by a
        // destructor. That also runs when run_steps throws at the limit, where a plain assignment
        // after the co_await would be skipped.
        struct Count {
          Waits& w;
          gui::Duration& out;
          ~Count() { out = w.total(); }
        } count{waits, waited};
        co_await run_steps(h.app, h.window, waits,
                           {2s, 50ms, [&] { return std::string("late at 7"); }},
                           [&](gui::Window&, gui::App&) {
                             ++steps;
                             return false;
                           });
      });
  // Runs a second past the limit, so a second ending or further steps would show in the counts
  // below.
  h.run_for(3s);
  ASSERT_EQ(ended.calls.size(), 1u);
  EXPECT_EQ(ended.calls[0], (std::pair<std::string, int>{"late at 7", 1}));
  // Two seconds at 50 ms a step make 40 steps, and the 40 sleeps of 50 ms add up to the 2 s
  // expected of waited.
  EXPECT_EQ(steps, 40);
  EXPECT_EQ(*failed_at - start, 2s);
  EXPECT_EQ(waited, 2s);
}

// A step that throws: what the check held is given back before the ending sees the sentence.
TEST(CheckSupport, FailedStepGivesBackItsGuardsThenEndsWithOne) {
  Harness h;
  Ended ended;
  bool held = false;
  // Starts as true, so the final expectation holds only if the ending ran and found the guard
  // already released.
  bool held_at_end = true;
  start_check(
      h.app,
      [&](std::string_view line, int code) {
        ended.calls.emplace_back(line, code);
        held_at_end = held;
      },
      [&](Waits& waits) -> gui::Task<void> {
        // Lives in the coroutine's own scope, so the exception thrown by a step releases it as it
        // leaves this body.
        struct Guard {
          bool& held;
          explicit Guard(bool& h) : held(h) { held = true; }
          ~Guard() { held = false; }
        } guard{held};
        int step = 0;
        co_await run_steps(h.app, h.window, waits, {10s, 50ms, [] { return std::string("late"); }},
                           [&](gui::Window&, gui::App&) {
                             if (++step == 3) {
                               std::optional<int> none;
                               // Throws on the empty optional; the comparison only gives the
                               // lambda its bool result and is never reached.
                               return unwrap(none) == 0;
                             }
                             return false;
                           });
      });
  // The third step comes long before the 10 s limit, so the sentence has to come from the failed
  // unwrap and not from "late".
  h.run_for(1s);
  ASSERT_EQ(ended.calls.size(), 1u);
  EXPECT_EQ(ended.calls[0].first, kNoneUnwrapped);
  EXPECT_EQ(ended.calls[0].second, 1);
  EXPECT_FALSE(held_at_end);
}

TEST(CheckSupport, ComparisonsShowBothValues) {
  struct Case {
    std::function<void()> check;
    std::string sentence;
  };
  // A given sentence goes between "failed:" and the two values; without one the values follow
  // directly. A plain require ends with its sentence unchanged, and unwrapping an error appends
  // the error's text.
  const std::vector<Case> cases = {
      {[] { require_equal(2, 1, "same file should share source"); },
       "assertion `left == right` failed: same file should share source (left: 2, right: 1)"},
      {[] { require_unequal(3, 3); }, "assertion `left != right` failed (left: 3, right: 3)"},
      {[] { require(false, "scroll changed board placement"); }, "scroll changed board placement"},
      {[] { (void)unwrap(std::expected<int, std::string>(std::unexpected("gone"))); },
       "called `Result::unwrap()` on an `Err` value: gone"},
  };
  for (const Case& c : cases) {
    try {
      c.check();
      ADD_FAILURE() << "no failure for " << c.sentence;
    } catch (const CheckFailure& f) {
      EXPECT_EQ(f.sentence, c.sentence);
    }
  }
}

// Runs f with file descriptor 2 pointed at a temporary file and returns what was written there.
// Working on the descriptor catches output from C stdio and direct writes alike.
std::string captured_stderr(const std::function<void()>& f) {
  // Sends text that is already buffered to the real stderr, so it does not end up in the capture.
  std::fflush(stderr);
  char name[] = "/tmp/pelu-stderr-XXXXXX";
  const int file = mkstemp(name);
  const int saved = dup(2);
  dup2(file, 2);
  f();
  // Must come before the descriptor is restored; otherwise text still buffered would go to the
  // real stderr and be missing from the result.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  // Opened again by name to read from the start, because the shared offset of the first descriptor
  // stands at the end of what was written.
  std::ifstream in(name);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::remove(name);
  return text;
}

// A shot into a folder that is not there reports "failed" and goes on; a link in its place is
// never written through; a folder that is there gets its PNG.
TEST(CheckSupport, ShotsReportAndNeverFollowLinks) {
  Harness h;
  TempFolder temp;
  const auto target = temp.path() / "elsewhere.png";
  std::filesystem::create_directories(temp.path() / "shots");
  // The link dangles: its target does not exist yet, so the file appearing later would prove that
  // a shot was written through the link.
  std::filesystem::create_symlink(target, temp.path() / "shots" / "linked.png");
  struct Case {
    std::filesystem::path folder;
    std::string name;
    std::string line;
  };
  const std::vector<Case> cases = {
      {temp.path() / "absent", "a", "UI_SHOT failed " + (temp.path() / "absent/a.png").string()},
      {temp.path() / "shots", "linked",
       "UI_SHOT failed " + (temp.path() / "shots/linked.png").string()},
      {temp.path() / "shots", "board", "UI_SHOT ok " + (temp.path() / "shots/board.png").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so the same app and window are pointed at a different folder every
    // time.
    setenv("WEXA_UI_SHOT_DIR", c.folder.c_str(), 1);
    const std::string out = captured_stderr([&] {
      (void)h.app.update_window(h.window, [&](gui::Window& w, gui::App& a) {
        // Draws a frame first, so the shot has a current picture of the window to save.
        force_frame(w, a);
        return save_shot(w, c.name);
      });
    });
    // Compares the whole captured text, so one extra line on stderr fails the case as well.
    EXPECT_EQ(out, c.line + "\n");
  }
  unsetenv("WEXA_UI_SHOT_DIR");
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_GT(std::filesystem::file_size(temp.path() / "shots" / "board.png"), 0u);
  // The failed shot must not have created the folder it was pointed at.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "absent"));
}

TEST(CheckSupport, FaultPointsAnswerOnlyTheirName) {
#ifdef PELU_FAULT_POINTS
  setenv("PELU_FAULT_POINT", "scroll_moves_pdf", 1);
  EXPECT_TRUE(PELU_FAULT("scroll_moves_pdf"));
  EXPECT_FALSE(PELU_FAULT("fit_moves_object"));
  // Removing the variable turns the same name off again within one process, so an answer
  // remembered from the first call would fail here.
  unsetenv("PELU_FAULT_POINT");
  EXPECT_FALSE(PELU_FAULT("scroll_moves_pdf"));
#else
  GTEST_SKIP() << "built without fault points";
#endif
}

TEST(CheckSupport, BuildWithoutFaultPointsHoldsNoFaultName) {
  std::ifstream in(FAULT_POINT_OFF_PATH, std::ios::binary);
  // Stops the test here, since an unopened file would read as empty and the search for the name
  // would then succeed without having looked at anything.
  ASSERT_TRUE(in) << FAULT_POINT_OFF_PATH;
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.find("zq_fault_name_that_must_vanish"), std::string::npos);
  EXPECT_NE(bytes.find("fault"), std::string::npos);  // the program's own text is there
}

}  // namespace
}  // namespace check_support
