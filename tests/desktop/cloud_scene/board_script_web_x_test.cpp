// The live-room board script's web list with both boards as windows on a private X server and
// real page windows: one browser engine for the program.
#include "board_script_on_x.hpp"
#include "desktop/native/web_page.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/engine_on_x.hpp"

namespace cloud_scene::testing {
namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::EngineOnX);

class WebBoardScriptOnX : public BoardScriptShots {
 protected:
  Display* display() override { return testing_support::EngineOnX::display(); }
};

TEST_F(WebBoardScriptOnX, TheWebStepsLookAlikeInBothWindowsAfterEveryStep) {
  ASSERT_TRUE(testing_support::EngineOnX::ready());
  ScopedEnv web_check("WEXA_WEB_SCENE_TEST", "1");
  list = "web";
  // The teacher's input test scrolls its own page and types into it; the student's stays put.
  apart = {17, 18};
  prepare(Json{{"name", "网页课堂"},
               {"kind", "web_link"},
               {"url", std::string(native::kWebFixtureAddress)}});
  script({0, 1, 2, 3, 16, 17, 18, 4, 5});
  EXPECT_EQ(shots, 9);
}

}  // namespace
}  // namespace cloud_scene::testing
