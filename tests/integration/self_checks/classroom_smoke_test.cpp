// The classroom UI smoke as the product runs it ("--classroom-ui-smoke") on a private X server,
// at scale 1 and 1.5, with no service: the window check's result line byte for byte and the ink
// stage's four lines last, their step pictures when a folder is named and none otherwise, and
// each fault point ending the run with its sentence and status 1 (a watchdog stop would give 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../shell/check_lines.hpp"
#include "../shell/run_program.hpp"
#include "core/control/temp_folder.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/sound_server.hpp"
#include "support/call/x_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kResult =
    "CLASSROOM_UI_OK pen_width=16 floating_tiles=true restore=true tool_render=true resize=true "
    "microphone_menu=true tiles=true reward_flash=true highlighter=true student_tools=false "
    "permit_notice=true menus=true picture_windows=true material_bars=true material_frame=true "
    "pen_menu=true stacked_windows=true minimize=true follower_camera=locked capture=false";

// The volume and paste stages' lines, in order after the window check's.
const std::vector<std::string> kStageLines = {
    "MATERIAL_VOLUME_OK video_drag=true video_mute=true narrow=true courseware_drag=true "
    "courseware_page=true courseware_reload=true",
    "PASTE_UI_OK text=true text_box_keeps_paste=true tool_kept=true"};
const std::vector<std::string> kVolumeShots = {"volume-video", "volume-video-muted",
                                               "volume-video-narrow", "volume-courseware"};

const std::vector<std::string> kShots = {
    "classroom-tiles-reward",    "classroom-highlighter",       "classroom-student-unauthorized",
    "classroom-student-granted", "classroom-student-revoked",   "classroom-picture-open",
    "classroom-picture-actions", "classroom-picture-dropped",   "classroom-material-inserted",
    "classroom-material-bars",   "classroom-pen-menu",          "classroom-material-resized",
    "classroom-materials-over",  "classroom-materials-stacked", "classroom-minimized"};

// The ink stage's lines, the last of the run, and the pictures it takes.
const std::string kInkPrefix = "INK_CRISP_OK zoom=";
const std::string kEraserResult =
    "INK_ERASER_UI_OK cursor=one_eraser centred=true partial=true undo=true";
const std::string kInkResult =
    "CLASSROOM_INK_UI_OK finished_as_drawn=1x,2x eraser_cursor=true partial_erase=true "
    "box_select=true move=true backspace=true escape=true";
const std::vector<std::string> kInkShots = {"eraser-cursor", "eraser-partial", "box-select"};

constexpr const char* kScreen = "2560x1600x24";

struct SmokeRun {
  Finished finished;
  std::vector<std::string> lines;
};

SmokeRun run_smoke(const testing_support::XServer& x, const TempFolder& scratch,
                   const std::map<std::string, std::string>& extra) {
  auto env = scratch_environment(scratch.path(), "xcb");
  env["DISPLAY"] = x.name();
  env["QT_XCB_GL_INTEGRATION"] = "none";
  // The courseware page draws through Qt Quick's software renderer: the server has no GL.
  env["QT_QUICK_BACKEND"] = "software";
  env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";  // tests may run as root
  // The courseware page and the video play real sound, into this run's own null sink.
  if (const char* pulse = std::getenv("PULSE_SERVER")) env["PULSE_SERVER"] = pulse;
  for (const auto& [name, value] : extra) env[name] = value;
  SmokeRun run;
  run.finished = run_program(PELUCLASS_PATH, {"--classroom-ui-smoke"}, env, nullptr, 60s);
  // The check's own lines, without the platform's warnings and the browser engine's blank lines.
  for (std::string& line : check_lines(run.finished.err))
    if (!line.starts_with("WARN: ") && !line.empty()) run.lines.push_back(std::move(line));
  return run;
}

// The lines after the window check's: the ink stage's four last and in order, each crispness
// line with the zoom it measured and its pictures between them when a folder is named.
void expect_ink_stage(const std::vector<std::string>& after, const fs::path& shots) {
  std::vector<std::string> results, shot_lines;
  for (const std::string& line : after)
    (line.starts_with("UI_SHOT ") ? shot_lines : results).push_back(line);
  ASSERT_GE(results.size(), 4u);
  const std::vector<std::string> ink(results.end() - 4, results.end());
  EXPECT_TRUE(ink[0].starts_with(kInkPrefix + "1 shift=") && ink[0].ends_with(" tiled=true"))
      << ink[0];
  EXPECT_TRUE(ink[1].starts_with(kInkPrefix + "2 shift=") && ink[1].ends_with(" tiled=true"))
      << ink[1];
  EXPECT_EQ(ink[2], kEraserResult);
  EXPECT_EQ(ink[3], kInkResult);
  std::vector<std::string> ink_shots;
  for (const std::string& line : shot_lines)
    for (const std::string& name : kInkShots)
      if (line.contains("/" + name + ".png")) ink_shots.push_back(line);
  if (shots.empty()) {
    EXPECT_TRUE(ink_shots.empty());
    return;
  }
  ASSERT_EQ(ink_shots.size(), kInkShots.size());
  for (std::size_t i = 0; i < kInkShots.size(); ++i) {
    const std::string path = (shots / (kInkShots[i] + ".png")).string();
    EXPECT_EQ(ink_shots[i], "UI_SHOT ok " + path);
    EXPECT_TRUE(fs::file_size(path) > 0) << path;
  }
  // The eraser's pictures come before its line, the box's after it.
  const auto at = [&](const std::string& line) { return std::ranges::find(after, line); };
  EXPECT_LT(at(ink_shots[1]), at(kEraserResult));
  EXPECT_GT(at(ink_shots[2]), at(kEraserResult));
}

TEST(ClassroomSmoke, PassesAtBothScalesWithItsPicturesOnlyWhenAsked) {
  const struct {
    const char* scale;
    bool shots;
  } cases[] = {{"1", true}, {"1.5", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // Room for the 1300 × 900 window at 1.5 as well.
    testing_support::XServer x(kScreen);
    ASSERT_TRUE(x.ready());
    testing_support::SoundServer sound;
    ASSERT_TRUE(sound.ready());
    TempFolder scratch;
    const fs::path shots = scratch.path() / "shots";
    fs::create_directories(shots);
    std::map<std::string, std::string> env{{"QT_SCALE_FACTOR", c.scale}};
    if (c.shots) env["WEXA_UI_SHOT_DIR"] = shots.string();
    const SmokeRun run = run_smoke(x, scratch, env);
    ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err;
    const auto window_line = std::ranges::find(run.lines, kResult);
    ASSERT_NE(window_line, run.lines.end()) << run.finished.err;
    std::vector<std::string> shot_lines(run.lines.begin(), window_line);
    std::vector<std::string> after(window_line + 1, run.lines.end());
    // The volume stage's shot lines come before its result line.
    std::vector<std::string> volume_shots;
    while (!after.empty() && after.front().starts_with("UI_SHOT ")) {
      volume_shots.push_back(after.front());
      after.erase(after.begin());
    }
    ASSERT_GE(after.size(), kStageLines.size()) << run.finished.err;
    const auto ink_from = after.begin() + static_cast<std::ptrdiff_t>(kStageLines.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), ink_from), kStageLines) << run.finished.err;
    expect_ink_stage(std::vector<std::string>(ink_from, after.end()), c.shots ? shots : fs::path());
    if (!c.shots) {
      EXPECT_TRUE(shot_lines.empty()) << run.finished.err;
      EXPECT_TRUE(volume_shots.empty()) << run.finished.err;
      EXPECT_TRUE(fs::is_empty(shots));
      continue;
    }
    ASSERT_EQ(volume_shots.size(), kVolumeShots.size()) << run.finished.err;
    for (std::size_t i = 0; i < kVolumeShots.size(); ++i) {
      const std::string path = (shots / (kVolumeShots[i] + ".png")).string();
      EXPECT_EQ(volume_shots[i], "UI_SHOT ok " + path);
      EXPECT_TRUE(fs::file_size(path) > 0) << path;
    }
    // The paste stage's picture has no line of its own.
    EXPECT_TRUE(fs::file_size(shots / "paste-board.png") > 0);
    ASSERT_EQ(shot_lines.size(), kShots.size()) << run.finished.err;
    for (std::size_t i = 0; i < kShots.size(); ++i) {
      const std::string path = (shots / (kShots[i] + ".png")).string();
      EXPECT_TRUE(shot_lines[i].starts_with("UI_SHOT ok " + path)) << shot_lines[i];
      EXPECT_TRUE(fs::file_size(path) > 0) << path;
    }
    EXPECT_TRUE(shot_lines[12].find(" spot=Point { x: ") != std::string::npos) << shot_lines[12];
  }
}

struct Fault {
  const char* fault;
  const char* sentence;
};

// Each fault point ends the run with the sentence of the step that catches it, and status 1;
// the line of the stage it breaks is never printed.
void expect_faults(const std::vector<Fault>& cases, const std::string& broken = kResult) {
  testing_support::XServer x(kScreen);
  ASSERT_TRUE(x.ready());
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.fault);
    TempFolder scratch;
    const SmokeRun run = run_smoke(x, scratch, {{"PELU_FAULT_POINT", c.fault}});
    EXPECT_EQ(run.finished.signal, 0);
    EXPECT_EQ(run.finished.exit_code, 1) << run.finished.err;
    ASSERT_FALSE(run.lines.empty()) << run.finished.err;
    EXPECT_NE(run.lines.back().find(c.sentence), std::string::npos) << run.lines.back();
    EXPECT_EQ(std::ranges::count(run.lines, broken), 0);
  }
}

// Faults after the window check: each stage's sentence ends the run before its result line,
// and the window check's own line still stands.
void expect_stage_faults(const std::vector<Fault>& cases) {
  testing_support::XServer x(kScreen);
  ASSERT_TRUE(x.ready());
  testing_support::SoundServer sound;
  ASSERT_TRUE(sound.ready());
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.fault);
    TempFolder scratch;
    const SmokeRun run = run_smoke(x, scratch, {{"PELU_FAULT_POINT", c.fault}});
    EXPECT_EQ(run.finished.signal, 0);
    EXPECT_EQ(run.finished.exit_code, 1) << run.finished.err;
    ASSERT_FALSE(run.lines.empty()) << run.finished.err;
    EXPECT_NE(run.lines.back().find(c.sentence), std::string::npos) << run.lines.back();
    EXPECT_EQ(std::ranges::count(run.lines, kResult), 1) << run.finished.err;
    EXPECT_EQ(std::ranges::count(run.lines, kStageLines[1]), 0);
  }
}

TEST(ClassroomSmoke, FaultsOfTheVolumeAndPasteStages) {
  expect_stage_faults({
      {"knob_drag_draws", "dragging the knob draws nothing"},
      {"speaker_unmutes", "the speaker mutes and keeps the level"},
      {"page_volume_ignored", "the page's own sound plays at this side's level: "},
      {"reloaded_page_never_connects", "the reloaded courseware did not connect"},
      {"paste_check_fails_after_paste", "a forced failure after the paste"},
  });
}

TEST(ClassroomSmoke, FaultsOfPicturesMenusAndNotices) {
  expect_faults({
      {"tile_changes_board_height", "floating pictures never change the board height"},
      {"microphone_menu_closes", "assertion failed: class.read(cx).menu == Some(Menu::Microphone)"},
      {"notice_moves_board",
       "a notice changed the board's size, and so the area the teacher shares"},
  });
}

TEST(ClassroomSmoke, FaultsOfMaterialsAndTheFollowedCamera) {
  expect_faults({
      {"demo_pdf_slow", "the demo PDF loads within a step"},
      {"press_drags_lower_material", "a press on the material above dragged the window below it"},
      {"followed_board_zooms", "a student moved the camera it follows"},
  });
}

// The ink stage's faults come after the window check has passed.
TEST(ClassroomSmoke, FaultsOfTheLiveAndTheTiledStroke) {
  expect_faults(
      {
          {"pen_stroke_unpainted", "the live stroke shows"},
          {"ink_tiles_never_render", "the finished stroke shows from a tile"},
      },
      kInkResult);
}

TEST(ClassroomSmoke, FaultsOfTheEraserAndTheSelection) {
  expect_faults(
      {
          {"eraser_system_pointer",
           "the eraser cursor: sleeve 0 up right, 0 down left, rubber 0 at the pointer"},
          {"selection_deleted_one_by_one", "one undo brings the selection back"},
          {"move_drags_pressed_only", "the selection moves together: XY { x: 0.0, y: 0.0 }"},
      },
      kInkResult);
}

}  // namespace
