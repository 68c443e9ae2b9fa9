// The courseware live scenario's decisions: its mode, the launcher's animation list with its
// bounds, and when one side's board reading is in step and shows what a wait is for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room_checks/courseware_live_check.hpp"
#include "desktop/room_checks/courseware_live_rules.hpp"

namespace {

namespace cl = room_checks::courseware_live_check;
using base::json::Json;
using cl::BoardReading;
using cloud_scene::courseware::InstanceRow;

// The defaults describe a saved row in step: revision 3, with the applied hash equal to the
// current one. Tests spoil one member at a time from there.
InstanceRow row(std::uint8_t first, std::uint64_t revision = 3,
                std::optional<std::string> shown = "h", std::string hash = "h") {
  InstanceRow r;
  r.id.bytes[0] = first;
  r.revision = revision;
  r.shown = std::move(shown);
  r.hash = std::move(hash);
  return r;
}

// One courseware in step showing `data`.
BoardReading showing(Json data) {
  // Rows and states run in parallel, one state for each row, so a test that adds a row must add a
  // state too. The waits read their members from the state's "data" part, not from the state
  // itself.
  BoardReading r;
  r.settled = true;
  r.rows = {row(1)};
  r.states = {Json{{"path", "index.html"}, {"data", std::move(data)}}};
  return r;
}

TEST(CoursewareLive, TheModeFollowsItsPrecedence) {
  struct Case {
    bool animation, literacy, deck;
    cl::Mode mode;
  };
  // More than one switch may be on. Animation wins over literacy, literacy over deck, and standard
  // remains when none is set.
  for (const Case& c : std::vector<Case>{
           {false, false, false, cl::Mode::standard},
           {true, false, true, cl::Mode::animation},
           {true, true, true, cl::Mode::animation},
           {false, true, true, cl::Mode::literacy},
           {false, false, true, cl::Mode::deck},
       })
    EXPECT_EQ(cl::choose_mode(c.animation, c.literacy, c.deck), c.mode)
        << c.animation << c.literacy << c.deck;
}

TEST(CoursewareLive, TheAnimationListIsABoundedJsonArray) {
  // Exactly the permitted depth: with a limit of 3 this would be "[[" + "[]" + "]]", three nested
  // arrays. The outer array holds one element, hence the single step expected below.
  const std::string deep_ok = std::string(cl::kMaxAnimationDepth - 1, '[') + "[]" +
                              std::string(cl::kMaxAnimationDepth - 1, ']');
  // One more pair of brackets, the smallest step past the depth limit.
  const std::string too_deep = "[" + deep_ok + "]";
  // The loop stops at the first length above the byte limit, and turning the last comma into the
  // closing bracket keeps that length. The result is valid, shallow JSON, so only its size can get
  // it refused.
  std::string long_list = "[";
  while (long_list.size() <= cl::kMaxAnimationBytes) long_list += "{\"click\":1},";
  long_list.back() = ']';
  struct Case {
    std::string text;
    std::optional<std::size_t> steps;  // none: refused
  };
  for (const Case& c : std::vector<Case>{
           {"[]", 0},
           {R"([{"click":0,"expect":{"step":1}},{"pause":2,"click":1}])", 2},
           {deep_ok, 1},
           {"{}", std::nullopt},
           {"\"[]\"", std::nullopt},
           {"[1,", std::nullopt},
           {"", std::nullopt},
           {too_deep, std::nullopt},
           {long_list, std::nullopt},
       }) {
    const auto read = cl::read_animation(c.text);
    // Cut to 40 characters, since the long and deep cases would otherwise fill the output on a
    // failure.
    SCOPED_TRACE(c.text.substr(0, 40));
    if (c.steps) {
      // An ASSERT, because the next line dereferences the result.
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->size(), *c.steps);
    } else {
      // One sentence serves for every refusal: wrong type, broken text, empty text, too deep and
      // too long.
      EXPECT_EQ(read.error(), "WEXA_MEDIA_ANIM is a JSON list");
    }
  }
}

TEST(CoursewareLive, AStepsClickAndPauseAreNonNegativeIntegers) {
  struct Case {
    Json step;
    std::optional<std::uint64_t> click;
    std::uint64_t pause;
  };
  for (const Case& c : std::vector<Case>{
           {Json{{"click", 6}, {"pause", 5}}, 6, 5},
           {Json{{"click", 0}}, 0, 0},
           {Json{{"click", -1}, {"pause", -3}}, std::nullopt, 0},
           {Json{{"click", 1.0}, {"pause", 1.5}}, std::nullopt, 0},
           {Json{{"click", "2"}, {"pause", "2"}}, std::nullopt, 0},
           {Json::object(), std::nullopt, 0},
           {Json(3), std::nullopt, 0},
       }) {
    EXPECT_EQ(cl::step_click(c.step), c.click) << c.step.dump();
    EXPECT_EQ(cl::step_pause(c.step), c.pause) << c.step.dump();
  }
  const std::vector<Json> steps = {Json{{"expect", 1}}, Json::object(), Json{{"expect", 3}}};
  // From index 1 on, each step gives its "expect" value, and a step without one gives null instead
  // of being skipped, so positions still match the steps. Starting at the end of the list gives an
  // empty list.
  EXPECT_EQ(cl::accepted_from(steps, 1), (std::vector<Json>{nullptr, 3}));
  EXPECT_TRUE(cl::accepted_from(steps, 3).empty());
}

TEST(CoursewareLive, OnlyOneCoursewareShowingItsSharedStateIsInStep) {
  const BoardReading good = showing(Json{{"step", 0}});
  EXPECT_TRUE(cl::in_step(good));
  struct Case {
    const char* name;
    BoardReading reading;
  };
  // The second row comes with its own state, so the lists still match in length and only the
  // number of coursewares is wrong.
  BoardReading two = good;
  two.rows.push_back(row(2));
  two.states.push_back(good.states.front());
  BoardReading unsettled = good;
  unsettled.settled = false;
  BoardReading unapplied = good;
  // No applied hash at all, unlike the "older" one below, where something was applied but does not
  // match the row's current hash.
  unapplied.rows.front().shown.reset();
  BoardReading behind = good;
  behind.rows.front().shown = "older";
  for (const Case& c : std::vector<Case>{{"two coursewares", two},
                                         {"unsettled", unsettled},
                                         {"never applied", unapplied},
                                         {"applied an older state", behind},
                                         {"none", BoardReading{true, {}, {}}}}) {
    EXPECT_FALSE(cl::in_step(c.reading)) << c.name;
    // Every wait answers no, even where the data matches.
    EXPECT_FALSE(cl::loaded(c.reading)) << c.name;
    // The data does hold step 0 in the spoiled readings made from good, and step 0 is accepted
    // here, so the refusal there can only come from the in-step check. Dropping that check from a
    // wait would let it pass on stale content.
    EXPECT_FALSE(cl::anim_step_seen(c.reading, true, {Json{{"step", 0}}}, nullptr)) << c.name;
  }
  // A reading without rows gives a null value, so the page data can be asked for before anything
  // has loaded.
  EXPECT_EQ(cl::page_data(BoardReading{}), Json());
}

TEST(CoursewareLive, TheWaitsReadTheirMembersStrictly) {
  struct Case {
    const char* name;
    bool holds;
  };
  BoardReading fresh = showing(Json{{"step", 0}, {"page", 1}});
  BoardReading unsaved = fresh;
  // Revision 0 stands for a state not saved yet. The row is otherwise in step and shows the same
  // data.
  unsaved.rows.front().revision = 0;
  // Each entry is worked out while the table is built, with refusals already negated, so every one
  // must be true. The rules they pin: integers are matched by type, so 2.0 is not page 2; a
  // student may be past the awaited page but the teacher must be on it; mark n needs n + 1 log
  // entries, so mark 1 fails with one entry; and an object in place of the log array counts as no
  // entries.
  const std::vector<Case> cases = {
      {"loaded", cl::loaded(fresh)},
      {"loaded needs a saved revision", !cl::loaded(unsaved)},
      {"deck loaded needs a saved revision", !cl::deck_loaded(unsaved)},
      {"literacy loaded on page 1", cl::literacy_loaded(fresh)},
      {"step 0.0 is no step", !cl::loaded(showing(Json{{"step", 0.0}}))},
      {"step -1 is an integer", cl::integer_is(Json(-1), -1)},
      {"next seen at step 1", cl::next_seen(showing(Json{{"step", 1}}))},
      {"page 2 opens the set", cl::set_opened(showing(Json{{"page", 2}}))},
      {"page 2.0 does not", !cl::set_opened(showing(Json{{"page", 2.0}}))},
      {"the student accepts page 3 for 2", cl::page_reached(showing(Json{{"page", 3}}), false, 2)},
      {"the teacher does not", !cl::page_reached(showing(Json{{"page", 3}}), true, 2)},
      {"the teacher on page 2", cl::page_reached(showing(Json{{"page", 2}}), true, 2)},
      {"nobody on page 1", !cl::page_reached(showing(Json{{"page", 1}}), false, 2)},
      {"a text page is none", !cl::page_reached(showing(Json{{"page", "3"}}), false, 2)},
      {"mark 0 with one entry", cl::mark_logged(showing(Json{{"log", {1}}}), 0)},
      {"mark 1 needs two", !cl::mark_logged(showing(Json{{"log", {1}}}), 1)},
      {"a log object counts none", !cl::mark_logged(showing(Json{{"log", {{"a", 1}}}}), 0)},
      {"the pick", cl::pick_seen(showing(Json{{"picked", {"脑"}}}), cl::expected_pick())},
      {"another pick", !cl::pick_seen(showing(Json{{"picked", {"心"}}}), cl::expected_pick())},
      {"no pick", !cl::pick_seen(showing(Json::object()), cl::expected_pick())},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds) << c.name;

  BoardReading granted = fresh;
  EXPECT_FALSE(cl::grant_seen(granted));
  // The grant is read from the row and not from the page data, which stays the same on both sides
  // of this line.
  granted.rows.front().editing_student = "student-1";
  EXPECT_TRUE(cl::grant_seen(granted));
}

// The first accepted value is the step being waited for and the others are later ones. The teacher
// must show the first. A follower may show any of them, because the teacher can move on before the
// follower's state is read, but not the value it printed last, or one state would be reported for
// two steps.
TEST(CoursewareLive, AFollowerMayRunAheadButNeverRestsOnWhatItPrinted) {
  const Json one = Json::parse(R"({"step":1,"page":2})");
  const Json two = Json::parse(R"({"step":2,"page":3})");
  const std::vector<Json> accepted = {one, two};
  struct Case {
    const char* name;
    bool teacher;
    Json shown, previous;
    bool seen;
  };
  // Values are compared as JSON: key order does not count, but the number type does, so 1.0 is
  // refused where 1 is expected even though the two are numerically equal.
  for (const Case& c : std::vector<Case>{
           {"the teacher sees its own step", true, one, nullptr, true},
           {"the teacher waits for its own step", true, two, nullptr, false},
           {"the teacher on the value it printed", true, one, one, true},
           {"a follower on this step", false, one, nullptr, true},
           {"a follower already on a later step", false, two, nullptr, true},
           {"a follower still on what it printed", false, two, two, false},
           {"a follower on a value no step expects", false, Json{{"step", 9}}, nullptr, false},
           {"keys in another order", false, Json::parse(R"({"page":2,"step":1})"), nullptr, true},
           {"a float for an integer", false, Json::parse(R"({"step":1.0,"page":2})"), nullptr,
            false},
       })
    EXPECT_EQ(cl::anim_step_seen(showing(c.shown), c.teacher, accepted, c.previous), c.seen)
        << c.name;
  // With nothing accepted there is no first value to compare with, and the answer is no, also for
  // the teacher.
  EXPECT_FALSE(cl::anim_step_seen(showing(one), true, {}, nullptr));
}

TEST(CoursewareLive, TheLiteracyStatusNamesWhatWaitsOrWasSaved) {
  struct Case {
    cl::LiteracyState state;
    std::string text;
  };
  // The choice runs from the top: with the first flag off there is no text, not even for an error.
  // Then an error replaces the counts, then waiting records are named (2 of them here), then saved
  // ones (5). With both counts at zero the line stays empty.
  for (const Case& c : std::vector<Case>{
           {{true, 5, 2, ""}, "2 条识字记录待上传"},
           {{true, 5, 0, ""}, "识字记录已存 5 条"},
           {{true, 5, 2, "记录没有上传"}, "记录没有上传"},
           {{true, 0, 0, ""}, ""},
           {{false, 5, 2, "记录没有上传"}, ""},
       }) {
    const cl::LiteracyStatus s = cl::literacy_status(c.state);
    EXPECT_EQ(s.text, c.text);
    // The counts are passed on even where the text is empty or shows the error, so a caller can
    // rely on them without reading the text.
    EXPECT_EQ(s.sent, c.state.sent);  // both counts in every case
    EXPECT_EQ(s.waiting, c.state.waiting);
  }
}

// An empty root view, there because barrier() takes a window.
struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
    return gui::into_element(gui::div().size_full());
  }
};

// One barrier of a process on the manual clock, with the barrier folder given or not.
struct BarrierRun {
  explicit BarrierRun(std::optional<std::filesystem::path> folder)
      : app({.manual_clock = true}), waits(app) {
    // The environment belongs to the whole process, so the variable is set or cleared explicitly
    // here, before run() starts a barrier; a value inherited from outside cannot leak in.
    if (folder)
      ::setenv("WEXA_MEDIA_INK_BARRIER", folder->c_str(), 1);
    else
      ::unsetenv("WEXA_MEDIA_INK_BARRIER");
    gui::WindowOptions o;
    o.size = {200, 100};
    window = app.open_window<Blank>(o, [](gui::Window&, gui::App& a) {
      return a.new_entity<Blank>([](gui::Context<Blank>&) { return Blank{}; });
    });
  }
  ~BarrierRun() { ::unsetenv("WEXA_MEDIA_INK_BARRIER"); }
  void run(std::string role, std::string step) {
    // Taken from the app's own clock, the one the loop below moves, so the measured time does not
    // depend on how fast the machine is.
    const gui::TimePoint start = app.foreground().now();
    app.foreground()
        .spawn([this, start, role, step]() -> gui::Task<void> {
          try {
            co_await cl::barrier(app, waits, window, role, step);
          } catch (const check_support::CheckFailure& f) {
            failure = f.sentence;
          }
          // Reached after success and after a CheckFailure alike. It is also what stops the loop
          // below.
          ended = app.foreground().now() - start;
        })
        .detach();
    // 6000 steps of 10 ms make 60 s of manual time, more than the 40 s after which a barrier gives
    // up. If the barrier never ends, the loop still does, and the caller's ASSERT on ended reports
    // it.
    for (int i = 0; i < 6000 && !ended; ++i) app.advance_clock(std::chrono::milliseconds(10));
  }
  // Members are constructed in this order, and waits is built from app, so app has to stay first.
  gui::App app;
  check_support::Waits waits;
  gui::AnyWindowHandle window;
  std::optional<gui::Duration> ended;
  std::optional<std::string> failure;
};

TEST(CoursewareLiveBarrier, WithoutTheFolderEachBarrierIsASixSecondPause) {
  BarrierRun r(std::nullopt);
  r.run("teacher", "loaded");
  EXPECT_FALSE(r.failure) << *r.failure;
  ASSERT_TRUE(r.ended);
  EXPECT_GE(*r.ended, std::chrono::seconds(6));
  // The 100 ms of slack covers the 10 ms clock steps and the wait's own polling.
  EXPECT_LT(*r.ended, std::chrono::milliseconds(6100));
  EXPECT_GE(r.waits.total(), std::chrono::seconds(6));
}

TEST(CoursewareLiveBarrier, BothMarkersMeetAndAMissingPeerFailsAtForty) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pelu-courseware-" + std::to_string(::getpid()));
  // A marker left by an earlier process with the same id would count as the peer having arrived,
  // so the folder starts empty.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    // Plays the peer that arrived first. The temporary stream closes at the end of the statement,
    // so the file is complete before the barrier looks for it.
    std::ofstream(folder / "courseware-loaded-teacher") << "ok";
    BarrierRun met(folder);
    met.run("student", "loaded");
    EXPECT_FALSE(met.failure) << *met.failure;
    ASSERT_TRUE(met.ended);
    // With the folder set, a peer that is already there ends the wait almost at once, without the
    // six-second pause.
    EXPECT_LT(*met.ended, std::chrono::milliseconds(100));
    // A side must also leave its own marker, named by step and then role, or its peer would wait
    // in vain.
    std::ifstream marker(folder / "courseware-loaded-student");
    std::string content;
    marker >> content;
    EXPECT_EQ(content, "ok");
  }
  {
    // Another step name, so the markers of the first meeting do not count. The first run has been
    // destroyed by now; its destructor clears the variable, which would break this run if the two
    // overlapped.
    BarrierRun alone(folder);
    alone.run("student", "finish");
    ASSERT_TRUE(alone.failure);
    EXPECT_EQ(*alone.failure, "courseware peer did not reach finish");
    ASSERT_TRUE(alone.ended);
    EXPECT_GE(*alone.ended, std::chrono::seconds(40));
    EXPECT_LT(*alone.ended, std::chrono::milliseconds(40100));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
