// The board's own checks run as the product runs them: "--scene-smoke" and
// "--video-object-smoke" on a bare board, offscreen, with no service and every folder in a
// scratch place. Each passes twice in a row and leaves nothing behind; each fault point ends its
// check with its sentence and status 1, never a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../shell/check_lines.hpp"
#include "../shell/run_program.hpp"
#include "core/control/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts what is not a directory at any depth: folders are entered but add nothing themselves. If
// the folder can't be opened, the iterator made with ec equals the end iterator, so the count is 0
// and nothing is thrown there.
std::size_t entries_under(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_directory()) ++n;
  return n;
}

// One run in a scratch folder of its own.
struct CheckRun {
  Finished finished;
  std::vector<std::string> lines;
  // Files found under the run's tmp folder once the program had ended; folders are not counted.
  std::size_t temp_files = 0;
};

// Builds the environment in layers, runs the program with the one flag, then gathers everything
// the tests look at into a CheckRun. The scratch folder is local to the call, so a second run
// starts from a fresh one.
CheckRun run_check(const std::string& flag, const std::map<std::string, std::string>& extra = {}) {
  TempFolder scratch;
  auto env = scratch_environment(scratch.path());
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    // Each variable gets a folder named after itself, such as xdg/XDG_CACHE_HOME, so the four
    // never share files.
    const fs::path folder = scratch.path() / "xdg" / xdg;
    fs::create_directories(folder);
    env[xdg] = folder.string();
  }
  env["LOCALAPPDATA"] = (scratch.path() / "home" / "local").string();
  // The tmp folder must exist by now, since fs::permissions throws on a missing path. With
  // replace, the mode becomes exactly 0700: full access for the owner and none for group or
  // others.
  fs::permissions(scratch.path() / "tmp", fs::perms::owner_all, fs::perm_options::replace);
  // Applied last, so a test's own value wins over a default of the same name.
  for (const auto& [name, value] : extra) env[name] = value;
  CheckRun run;
  run.finished = run_program(PELUCLASS_PATH, {flag}, env, nullptr, 90s);
  run.lines = check_lines(run.finished.err);
  // Has to be counted here, while scratch is still in scope.
  run.temp_files = entries_under(scratch.path() / "tmp");
  return run;
}

// The number after "key=" in a line, or -1.
long long value_of(const std::string& line, const std::string& key) {
  // The leading space makes the key match as a whole word: "paints" is not found inside
  // "pdf_paints=".
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return -1;
  // The 2 covers the space and the equals sign. In "VIDEO_OBJECT_SMOKE_OK paints=24" the space is
  // at 21, so the number starts at 21 + 6 + 2 = 29. stoll stops at the first character that is not
  // part of the number, and throws if there is none.
  return std::stoll(line.substr(at + key.size() + 2));
}

const std::string kSceneImport =
    "SCENE_IMPORT_OK unicode_pdf=true retry_preserves_ink=true png=true";
const std::string kFit = "FIT_CONTENT_OK local_view_only=true";
const std::string kReading =
    "PDF_READING_UI_OK continuous_pages=true placement_unchanged=true "
    "classroom_page_unchanged=true ink_page_bound=true reset_follow=true";
// Starts with a space because it is matched as the end of the line, straight after the paints
// number.
const std::string kVideoKeys =
    " independent_instances=true paused_frame=true seek=true own_volume=true annotations=true "
    "delete_releases=true undo_restores_paused=true pause_all=true pending_load_release=true";

// The ASSERTs leave only this helper, so a caller's loop goes on to its next round. The line count
// is asserted before any line is indexed.
void expect_scene_pass(const CheckRun& run) {
  ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err;
  ASSERT_EQ(run.lines.size(), 4u) << run.finished.err;
  const std::string& first = run.lines[0];
  // The paint counts vary between runs, so the first line is checked in three parts: fixed
  // beginning, fixed ending, and lower bounds on the numbers between.
  const std::string prefix = "SCENE_SMOKE_OK objects=104 pdf_paints=";
  EXPECT_TRUE(first.starts_with(prefix)) << first;
  EXPECT_TRUE(
      first.ends_with(" stable_ids=true independent_pages=true delete_undo=true "
                      "no_implicit_rtc=true"))
      << first;
  // A missing key gives -1, which fails this bound and the next one too.
  EXPECT_GE(value_of(first, "pdf_paints"), 4) << first;
  EXPECT_GT(value_of(first, "ink_paints"), 0) << first;
  EXPECT_EQ(run.lines[1], kSceneImport);
  EXPECT_EQ(run.lines[2], kFit);
  EXPECT_EQ(run.lines[3], kReading);
  EXPECT_EQ(run.temp_files, 0u) << "the fixtures were left behind";
}

TEST(BoardChecks, SceneSmokePassesTwiceAndLeavesNothing) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    expect_scene_pass(run_check("--scene-smoke"));
  }
}

TEST(BoardChecks, VideoObjectSmokePassesTwice) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const CheckRun run =
        run_check("--video-object-smoke", {{"WEXA_VIDEO_TEST_PATH", PELU_VIDEO_OBJECT_TEST}});
    // An ASSERT in the test body ends the whole test, so a failed first round skips the second.
    ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err;
    ASSERT_EQ(run.lines.size(), 1u) << run.finished.err;
    const std::string& line = run.lines[0];
    EXPECT_TRUE(line.starts_with("VIDEO_OBJECT_SMOKE_OK paints=")) << line;
    EXPECT_TRUE(line.ends_with(kVideoKeys)) << line;
    EXPECT_GT(value_of(line, "paints"), 20) << line;
    EXPECT_EQ(run.temp_files, 0u);
  }
}

TEST(BoardChecks, PortraitExpectation) {
  struct Case {
    const char* video;
    bool expect_portrait;
    int code;
    std::string last;  // the failure sentence, or a prefix of the result line
  };
  // Both cases ask for a portrait picture. Only the portrait clip may pass; the ordinary clip has
  // to be refused, which shows that the check really looks at the orientation.
  const std::vector<Case> cases = {
      {PELU_VIDEO_OBJECT_PORTRAIT, true, 0, "VIDEO_OBJECT_SMOKE_OK paints="},
      {PELU_VIDEO_OBJECT_TEST, true, 1, "portrait transform ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video);
    std::map<std::string, std::string> env{{"WEXA_VIDEO_TEST_PATH", c.video}};
    if (c.expect_portrait) env["WEXA_VIDEO_EXPECT_PORTRAIT"] = "";
    const CheckRun run = run_check("--video-object-smoke", env);
    EXPECT_EQ(run.finished.exit_code, c.code) << run.finished.err;
    ASSERT_FALSE(run.lines.empty()) << run.finished.err;
    // The last line is the one that tells the outcome, and only its beginning is compared because
    // a passing line goes on with a varying number.
    EXPECT_TRUE(run.lines.back().starts_with(c.last)) << run.lines.back();
  }
}

// Each fault point of the board makes its check fail with the sentence that names it.
TEST(BoardChecks, FaultsEndInTheirSentences) {
  struct Case {
    const char* flag;
    const char* fault;
    std::string sentence;      // the failure line holds it
    // With 2, as for "fit_moves_object", the run must write exactly 3 lines: two results and then
    // the failure.
    std::size_t lines_before;  // result lines written before the failure
  };
  const std::vector<Case> cases = {
      {"--scene-smoke", "pdf_second_source", "same file should share source", 0},
      {"--scene-smoke", "scroll_moves_pdf", "scroll changed board placement", 2},
      {"--scene-smoke", "fit_moves_object", "fit changed shared object placement", 2},
      {"--scene-smoke", "return_keeps_reading", "detached-page ink leaked onto followed page", 2},
      {"--video-object-smoke", "insert_autoplay", "insert must not autoplay", 0},
      {"--video-object-smoke", "shared_volume", "instances share their volume", 0},
      {"--video-object-smoke", "deleted_player_kept", "deleted player retained", 0},
      {"--video-object-smoke", "undo_plays_video", "undo auto-played video", 0},
      {"--scene-smoke", "ink_never_counted", "scene smoke timeout at 2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Both kinds of check get the video path, so the table needs no column for it.
    const CheckRun run = run_check(
        c.flag, {{"PELU_FAULT_POINT", c.fault}, {"WEXA_VIDEO_TEST_PATH", PELU_VIDEO_OBJECT_TEST}});
    // A crash would show up as a signal; a fault has to end in an ordinary exit with status 1.
    EXPECT_EQ(run.finished.signal, 0);
    EXPECT_EQ(run.finished.exit_code, 1) << run.finished.err;
    // The exact count also catches a check that prints a further result after the failure, or
    // stops at an earlier or later stage than expected.
    ASSERT_EQ(run.lines.size(), c.lines_before + 1) << run.finished.err;
    EXPECT_NE(run.lines.back().find(c.sentence), std::string::npos) << run.lines.back();
    EXPECT_EQ(run.temp_files, 0u) << "a failed check left its fixtures";
  }
}

// The clip's path does not exist, so the run must stop before any result line: the failure
// sentence is the only line, and it is compared whole.
TEST(BoardChecks, RefusedVideoFailsAtTheFirstStage) {
  const CheckRun run =
      run_check("--video-object-smoke", {{"WEXA_VIDEO_TEST_PATH", "/nonexistent/clip.txt"}});
  EXPECT_EQ(run.finished.exit_code, 1) << run.finished.err;
  ASSERT_EQ(run.lines.size(), 1u) << run.finished.err;
  EXPECT_EQ(run.lines[0], "called `Option::unwrap()` on a `None` value");
}

}  // namespace
