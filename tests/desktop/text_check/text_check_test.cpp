// "--text-smoke": the board text check's result line, its screenshots and its refusal of real
// input where the window system cannot take it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/control/temp_folder.hpp"
#include "integration/shell/run_program.hpp"

namespace {

const char* kOk =
    "TEXT_UI_OK keyboard=true ime_composition=true multiline=true edit_same_id=true "
    "undo_redo=true page20=true fonts=true move_band=true move_toolbar=true "
    "button_on_release=true select_drag=true\n";

class TextCheckTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> environment(const char* platform) const {
    return scratch_environment(root.path(), platform);
  }
  // The client under its own X server of a size that holds the window.
  Finished under_x(std::map<std::string, std::string> env) const {
    return run_program("/usr/bin/xvfb-run",
                       {"-a", "-s", "-screen 0 1600x1200x24", PELUCLASS_PATH, "--text-smoke"}, env);
  }
  TempFolder root;
};

bool have_x_tools() {
  return std::filesystem::exists("/usr/bin/xvfb-run") &&
         std::filesystem::exists("/usr/bin/xdotool");
}

TEST_F(TextCheckTest, PassesInARealWindowWithRealPointerInput) {
  if (!have_x_tools()) GTEST_SKIP() << "xvfb-run and xdotool come with scripts/install-deps";
  const Finished run = under_x(environment("xcb"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, kOk) << run.err;
}

TEST_F(TextCheckTest, SavesItsThreeScreenshotsWhenAsked) {
  if (!have_x_tools()) GTEST_SKIP() << "xvfb-run and xdotool come with scripts/install-deps";
  auto env = environment("xcb");
  const auto shots = root.path() / "shots";
  std::filesystem::create_directories(shots);
  env["WEXA_UI_SHOT_DIR"] = shots.string();
  const Finished run = under_x(env);
  EXPECT_EQ(run.out, kOk) << run.err;
  for (const char* name : {"text-kai-editing.png", "text-toolbar.png", "text-toolbar-fonts.png"})
    EXPECT_GT(std::filesystem::file_size(shots / name), 1000u) << name;
}

// Offscreen the steps through the board's own handlers pass; the first real input is refused
// with the platform's reason and no result line.
TEST_F(TextCheckTest, OffscreenStopsAtTheFirstRealInput) {
  const Finished run = run_program(PELUCLASS_PATH, {"--text-smoke"}, environment("offscreen"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("TEXT_UI_FAILED: Unsupported desktop platform\n"), std::string::npos)
      << run.err;
}

}  // namespace
