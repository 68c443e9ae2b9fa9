/*
 * Plays one courseware scenario on the teacher's or the student's side of a live room; run picks
 * it from environment variables. Both sides walk through the same sequence: one side acts, then
 * both poll with converge until their own board shows the result. Marker files in a shared folder
 * line the two processes up at the barriers, and each scenario ends in finish, which also requires
 * the call to be still up. Each wait has a limit, and a failed step or a lost window ends the
 * check through check_support::fail. The CLICK and SEEN lines carry wall-clock milliseconds, so
 * the output of the two processes can be set side by side.
 */
#include "desktop/room_checks/courseware_live_check.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/room_checks/courseware_live_rules.hpp"
#include "desktop/room_checks/courseware_live_steps.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::courseware_live_check {

namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;

// Room actions of the courseware.
constexpr std::uint64_t kTeacherNext = 61;
constexpr std::uint64_t kGrantOperation = 62;
constexpr std::uint64_t kStudentPick = 63;
constexpr std::uint64_t kTurnPage = 65;
// Base for clicks on a courseware element: the element's number is added, so element 3 is sent as
// action 10003.
constexpr std::uint64_t kClickElement = 10000;

// The time printed by seen trails the real change by up to about one poll, so a longer pause here
// would make those times coarser.
constexpr auto kConvergePoll = 20ms;
constexpr auto kPumpPoll = 50ms;
constexpr seconds kLoadLimit{40};
constexpr seconds kDeckLoadLimit{150};
constexpr seconds kPageLimit{60};
constexpr seconds kBarrierLimit{40};
constexpr seconds kBarrierPause{6};
constexpr seconds kLiteracyUploadLimit{39};
// The page expected after each kTurnPage action. The action names no page, so the order and length
// of this list decide how often the teacher turns and what both sides wait for.
constexpr std::uint64_t kDeckPages[] = {2, 3};
// One click per entry. Element 3 is clicked twice on purpose of the sequence, so marks are told
// apart by position, not by element; literacy_mode's upload test of more than 2 sent depends on
// there being three entries.
constexpr std::uint64_t kMarkElements[] = {3, 3, 4};
constexpr std::uint64_t kSetElement = 0;

void print(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

// A step's answer; a failed check keeps its own sentence, a window that is gone the unwrap one.
template <class R>
R answered(StepAnswer<R> answer) {
  // Relies on check_support::fail not returning, because the code below takes the value out of the
  // answer without another test.
  if (!answer) {
    if (answer.error() == "window not found")
      check_support::fail(std::string(check_support::kErrUnwrapped) + ": " + answer.error());
    check_support::fail(answer.error());
  }
  // A StepAnswer<void> holds no value to move out, so that case must be compiled away.
  if constexpr (!std::is_void_v<R>) return std::move(*answer);
}

// Copied into each task and condition, so none of them depends on its caller's frame. The copies
// share the app and the waits through pointers, and both must outlive the tasks.
struct Side {
  gui::App* app;
  check_support::Waits* waits;
  gui::AnyWindowHandle window;
  Room room;
  bool teacher = false;
  std::string role;
};

// The qualified call reaches the exported function of the same name and not this shorthand.
// `count` is in seconds.
gui::Task<void> pump(Side side, std::uint64_t count) {
  return courseware_live_check::pump(*side.app, *side.waits, side.window, count);
}

using Condition = std::function<StepAnswer<bool>()>;

// Waits until `condition` answers true. It pauses before the first try and tests the limit after
// each try, so a result on the last poll counts. An error from the condition ends the check at
// once instead of being retried.
gui::Task<void> converge(Side side, std::string label, seconds limit, Condition condition) {
  return side.app->foreground().spawn([side, label = std::move(label), limit,
                                       condition = std::move(condition)]() -> gui::Task<void> {
    const gui::TimePoint start = side.app->foreground().now();
    for (;;) {
      co_await side.waits->pause(kConvergePoll);
      if (answered(condition())) co_return;
      if (check_support::limit_reached(start, side.app->foreground().now(), limit)) break;
    }
    // Read only after the limit has passed, so the message shows the board as it stood at the
    // failure.
    const std::string summary = answered(board_summary(*side.app, side.window, side.room));
    check_support::fail(fmt::format("courseware live: {} did not converge: {}", label, summary));
  });
}

gui::Task<void> barrier(Side side, std::string step) {
  return courseware_live_check::barrier(*side.app, *side.waits, side.window, side.role,
                                        std::move(step));
}

// The barrier comes first: the phase is read once the peer has finished its steps too, so a call
// that dropped while this side was waiting is also noticed.
gui::Task<void> finish(Side side) {
  return side.app->foreground().spawn([side]() -> gui::Task<void> {
    gui::Task<void> task1 = barrier(side, "finish");
    co_await task1;
    const std::uint64_t phase = answered(call_phase(*side.app, side.window, side.room));
    check_support::require(phase == 2, "courseware stopped RTC");
  });
}

// The action's time, taken right after it returned.
std::int64_t act(const Side& side, std::uint64_t action) {
  // An error ends the check here, so a returned time always belongs to an action that reported
  // none.
  answered(room_action(*side.app, side.window, side.room, action));
  return timestamp_ms();
}

// Takes the time as an argument so that formatting and printing cannot shift it.
void clicked(std::string_view what, std::int64_t at) {
  print(fmt::format("COURSEWARE_LIVE_CLICK {} {}", what, at));
}
// Takes the time itself, so it has to be called directly after the converge it reports on.
void seen(std::string_view what) {
  print(fmt::format("COURSEWARE_LIVE_SEEN {} {}", what, timestamp_ms()));
}

Condition in(const Side& side,
             StepAnswer<bool> (*step)(gui::App&, gui::AnyWindowHandle, const Room&)) {
  // Captures `side` by value because the condition runs later, inside the converge task, when the
  // reference may no longer be valid.
  return [side, step] { return step(*side.app, side.window, side.room); };
}

gui::Task<void> default_mode(Side side) {
  return side.app->foreground().spawn([side]() -> gui::Task<void> {
    gui::Task<void> task2 = converge(side, "load", kLoadLimit, in(side, &loaded));
    co_await task2;
    // Keeps the teacher from clicking before both boards have loaded; without a barrier folder
    // this is only a fixed pause.
    gui::Task<void> task3 = barrier(side, "loaded");
    co_await task3;
    // Only the teacher clicks, but both sides wait for the result below, which shows that the
    // click reached the student as well.
    if (side.teacher) clicked("next", act(side, kTeacherNext));
    gui::Task<void> task4 = converge(side, "teacher click", kLoadLimit, in(side, &next_seen));
    co_await task4;
    seen("next");
    if (side.teacher) {
      // The grant waits for any room command still in flight, which would drop it.
      gui::Task<void> granted = converge(side, "grant sent", kLoadLimit, [side] {
        // The action is itself the condition: each poll tries it again until it answers true, and
        // converge stops at that first true, so it is not repeated afterwards.
        return room_action_when_idle(*side.app, side.window, side.room, kGrantOperation);
      });
      co_await granted;
    }
    // The student must see the grant on its own side before it picks, so this wait cannot move
    // below the pick.
    gui::Task<void> task5 = converge(side, "grant", kLoadLimit, in(side, &grant_seen));
    co_await task5;
    if (!side.teacher) clicked("pick", act(side, kStudentPick));
    gui::Task<void> task6 = converge(side, "student click", kLoadLimit, [side] {
      return pick_seen(*side.app, side.window, side.room, expected_pick());
    });
    co_await task6;
    seen("pick");
    gui::Task<void> task7 = finish(side);
    co_await task7;
    print(kDefaultLine);
  });
}

gui::Task<void> deck_load(Side side) {
  return side.app->foreground().spawn([side]() -> gui::Task<void> {
    gui::Task<void> task8 = converge(side, "deck load", kDeckLoadLimit, in(side, &deck_loaded));
    co_await task8;
    seen("deck-load");
  });
}

gui::Task<void> animation_mode(Side side, std::vector<Json> steps) {
  return side.app->foreground().spawn([side, steps = std::move(steps)]() -> gui::Task<void> {
    gui::Task<void> task9 = deck_load(side);
    co_await task9;
    // Null for the first step; from then on it holds the page data read after the step before,
    // which anim_step_seen gets along with the accepted states.
    Json last_seen;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::uint64_t pause = step_pause(steps[i]);
      if (side.teacher) {
        gui::Task<void> task10 = pump(side, pause);
        co_await task10;
        // Only the teacher needs a click in each step, so a step without one fails the teacher's
        // side and not the student's.
        const auto click = step_click(steps[i]);
        if (!click) check_support::fail(std::string(kClickSeed));
        clicked(fmt::format("anim{}", i), act(side, kClickElement + *click));
      }
      std::vector<Json> accepted = accepted_from(steps, i);
      // The student does not pause itself but waits while the teacher does, so the step's pause is
      // added to the limit: a pause of 5 gives 65 s.
      const seconds limit = kPageLimit + seconds(static_cast<seconds::rep>(pause));
      gui::Task<void> task11 = converge(side, fmt::format("anim step {}", i), limit,
                                        [side, accepted = std::move(accepted), last_seen] {
                                          return anim_step_seen(*side.app, side.window, side.room,
                                                                side.teacher, accepted, last_seen);
                                        });
      co_await task11;
      // Taken before the page data is read, so the printed time leaves out that read and the dump.
      const std::int64_t at = timestamp_ms();
      last_seen = answered(page_data(*side.app, side.window, side.room));
      print(fmt::format("COURSEWARE_LIVE_SEEN anim{} {} {}", i, at, last_seen.dump()));
    }
    gui::Task<void> task12 = finish(side);
    co_await task12;
    print(fmt::format("CLASSROOM_COURSEWARE_LIVE_OK anim=true steps={}", steps.size()));
  });
}

gui::Task<void> deck_mode(Side side) {
  return side.app->foreground().spawn([side]() -> gui::Task<void> {
    gui::Task<void> task13 = deck_load(side);
    co_await task13;
    // Without the barrier folder the teacher gives the student's page time to load.
    const bool unpaced = std::getenv("WEXA_MEDIA_INK_BARRIER") == nullptr;
    // The student never waits here; the teacher alone holds back, 20 s before the first turn and 6
    // s after each one. With a folder set, the teacher turns again as soon as its own board shows
    // the page.
    if (side.teacher && unpaced) {
      gui::Task<void> task14 = pump(side, 20);
      co_await task14;
    }
    for (const std::uint64_t page : kDeckPages) {
      if (side.teacher) clicked(fmt::format("page{}", page), act(side, kTurnPage));
      // `page` is captured by value, since the condition is stored in a task and must keep this
      // round's number.
      gui::Task<void> task15 = converge(side, "page turn", kPageLimit, [side, page] {
        return page_reached(*side.app, side.window, side.room, side.teacher, page);
      });
      co_await task15;
      seen(fmt::format("page{}", page));
      if (side.teacher && unpaced) {
        gui::Task<void> task16 = pump(side, 6);
        co_await task16;
      }
    }
    gui::Task<void> task17 = finish(side);
    co_await task17;
    print(kDeckLine);
  });
}

gui::Task<void> literacy_mode(Side side) {
  return side.app->foreground().spawn([side]() -> gui::Task<void> {
    gui::Task<void> task18 =
        converge(side, "literacy load", kPageLimit, in(side, &literacy_loaded));
    co_await task18;
    gui::Task<void> task19 = barrier(side, "loaded");
    co_await task19;
    if (side.teacher) clicked("set", act(side, kClickElement + kSetElement));
    gui::Task<void> task20 = converge(side, "set opened", kLoadLimit, in(side, &set_opened));
    co_await task20;
    // Counts from zero for mark_logged and from one in the printed labels. The rounds send actions
    // 10003, 10003 and 10004 and print mark1, mark2 and mark3.
    std::size_t mark = 0;
    for (const std::uint64_t element : kMarkElements) {
      if (side.teacher) {
        // Leaves a second between the teacher's clicks; the student has no such pause and simply
        // polls for the next mark.
        gui::Task<void> task21 = pump(side, 1);
        co_await task21;
        clicked(fmt::format("mark{}", mark + 1), act(side, kClickElement + element));
      }
      gui::Task<void> task22 = converge(side, "mark", kLoadLimit, [side, mark] {
        return mark_logged(*side.app, side.window, side.room, mark);
      });
      co_await task22;
      seen(fmt::format("mark{}", mark + 1));
      ++mark;
    }
    // Read after all three marks were seen on this side, so the log printed at the end is taken
    // from the finished sequence. Only the first state in the list is used.
    const std::vector<Json> states = answered(courseware_states(*side.app, side.window, side.room));
    if (states.empty())
      check_support::fail("index out of bounds: the courseware state list is empty");
    const Json marks =
        base::json::member_or_null(base::json::member_or_null(states.front(), "data"), "log");
    if (side.teacher) {
      const gui::TimePoint start = side.app->foreground().now();
      for (;;) {
        gui::Task<void> task23 = pump(side, 1);
        co_await task23;
        const LiteracyStatus s = answered(literacy_status(*side.app, side.window, side.room));
        // More than 2 sent means one for each of the three marks, and nothing may still be queued:
        // sent=3 with waiting=1 goes round again.
        if (s.sent > 2 && s.waiting == 0) {
          print(fmt::format("CLASSROOM_LITERACY_SENT sent={} status={}", s.sent, s.text));
          break;
        }
        // 39 + 1 gives 40 s. Each round pumps for a second before it reads, so the status is
        // looked at about once a second.
        if (check_support::limit_reached(start, side.app->foreground().now(),
                                         kLiteracyUploadLimit + seconds(1)))
          check_support::fail(fmt::format("literacy marks not sent: sent={} waiting={} status={}",
                                          s.sent, s.waiting, s.text));
      }
    } else {
      // Read once without polling: both counts must already be zero, as only the teacher's side
      // uploads.
      const LiteracyStatus s = answered(literacy_status(*side.app, side.window, side.room));
      check_support::require(s.sent == 0 && s.waiting == 0, "a follower sends no marks");
    }
    // The teacher gets here only after its uploads are done, so the student's wait at this
    // barrier, with its 40 s limit, covers that time too.
    gui::Task<void> task24 = finish(side);
    co_await task24;
    print(fmt::format("CLASSROOM_COURSEWARE_LIVE_OK literacy=true marks={}", marks.dump()));
  });
}

}  // namespace

// Lets `count` seconds pass while touching the window every 50 ms. The step does nothing by
// itself, but it makes a closed window end the check during the pause and not at the next action.
gui::Task<void> pump(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                     std::uint64_t count) {
  return app.foreground().spawn([&app, &waits, window, count]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    const auto limit = seconds(static_cast<seconds::rep>(count));
    while (!check_support::limit_reached(start, app.foreground().now(), limit)) {
      co_await waits.pause(kPumpPoll);
      answered(window_step<bool>(app, window, [](gui::Window&, gui::App&) { return true; }));
    }
  });
}

// Lines the two processes up at `step` through marker files such as "courseware-loaded-teacher"
// and "courseware-loaded-student". `role` must be one of these two endings, because those are the
// names waited for. Markers are not removed here, so leftovers in the folder would let a side
// through early.
gui::Task<void> barrier(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                        std::string role, std::string step) {
  return app.foreground().spawn(
      [&app, &waits, window, role = std::move(role), step = std::move(step)]() -> gui::Task<void> {
        const gui::TimePoint start = app.foreground().now();
        const char* folder_text = std::getenv("WEXA_MEDIA_INK_BARRIER");
        // With no shared folder there is no way to see the peer, so a fixed pause of 6 s stands in
        // for the meeting.
        if (folder_text == nullptr) {
          gui::Task<void> task25 =
              pump(app, waits, window, static_cast<std::uint64_t>(kBarrierPause.count()));
          co_await task25;
          co_return;
        }
        const std::filesystem::path folder = folder_text;
        const std::string name = "courseware-" + step;
        // Written before the loop looks for both files; if each side waited first, neither marker
        // would ever appear.
        check_support::write_marker(folder / (name + "-" + role), "ok");
        for (;;) {
          if (check_support::file_present(folder / (name + "-teacher")) &&
              check_support::file_present(folder / (name + "-student")))
            co_return;
          co_await waits.pause(kPumpPoll);
          answered(window_step<bool>(app, window, [](gui::Window&, gui::App&) { return true; }));
          if (check_support::limit_reached(start, app.foreground().now(), kBarrierLimit))
            check_support::fail(fmt::format("courseware peer did not reach {}", step));
        }
      });
}

// Uses the system clock, whose epoch both processes share, so their printed times can be compared.
// The time limits are measured with the app's own now() instead.
std::int64_t timestamp_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

// Not a coroutine itself: the mode is chosen and the animation is read during the call, so a bad
// animation fails before any task starts.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  // The order matters: a braced list is evaluated from left to right, so `role` is compared with
  // "teacher" before it is moved into the last field.
  Side side{&app, &waits, window, std::move(room), role == "teacher", std::move(role)};
  const char* animation = std::getenv("WEXA_MEDIA_ANIM");
  // Only the presence of a variable counts, so one set to an empty text still selects its mode.
  const Mode mode = choose_mode(animation != nullptr, std::getenv("WEXA_MEDIA_LITERACY") != nullptr,
                                std::getenv("WEXA_MEDIA_DECK") != nullptr);
  switch (mode) {
    case Mode::animation: {
      // `animation` is null when its variable is unset, so this case depends on choose_mode
      // answering animation only when its first argument is true.
      auto steps = read_animation(animation);
      if (!steps) check_support::fail(steps.error());
      return animation_mode(std::move(side), std::move(*steps));
    }
    case Mode::literacy:
      return literacy_mode(std::move(side));
    case Mode::deck:
      return deck_mode(std::move(side));
    case Mode::standard:
      break;
  }
  return default_mode(std::move(side));
}

}  // namespace room_checks::courseware_live_check
