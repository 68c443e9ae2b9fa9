// Which board scene list a product check run works through, the board result lines it ends
// with, and the courseware pictures of its steps.
#include <gtest/gtest.h>

#include "desktop/product/check/board_scene_check.hpp"
#include "desktop/product/check/board_scene_lists.hpp"
#include "desktop/product/check/board_scene_shots.hpp"

namespace {

using product::check::board_result_lines;
using product::check::choose_scene_list;
using product::check::is_pptx_path;
using product::check::SceneEnvironment;
using Steps = std::vector<std::uint64_t>;

// Checks how the environment of a check run selects its ordered list of scene steps, and which
// result lines and pictures belong to that run. The expected lists below are compared element by
// element, so the order of the steps counts as much as their presence. A SceneEnvironment goes
// into choose_scene_list for the steps and into board_result_lines for the closing lines. The two
// treat it differently: the list follows one winning variable, while the result lines add up.
const Steps kPptx = {60, 65, 66, 4, 5};
const Steps kPackage = {60, 61, 62, 63, 4, 5};
// The steps of kPackage without 61, 62 and 63, which are left out once a fixture is given.
const Steps kGivenPackage = {60, 4, 5};
const Steps kWeb = {0, 1, 2, 3, 16, 17, 18, 4, 5};
const Steps kVideo = {0, 1, 10, 2, 3, 13, 14, 15, 4, 5};
// The numbers are not in ascending order: 10 comes before 2, and 30 before 29. Sorting the list
// would change the run.
const Steps kPdf = {0, 1, 10, 2, 3, 19, 20, 21, 8, 9, 22, 23, 24, 25, 26, 27, 28, 30, 29, 4, 5};
const Steps kDefault = {0, 1, 10, 2, 3, 50, 51, 52, 4, 5};

// Marks the fixture as present even when its text is nullopt, which stands for a variable that is
// set but cannot be read as text. For a run with no fixture at all, set only the courseware flag,
// as empty_courseware does below.
SceneEnvironment courseware(std::optional<std::string> fixture) {
  SceneEnvironment env;
  env.courseware = true;
  env.fixture_present = true;
  env.fixture = std::move(fixture);
  return env;
}

TEST(BoardSceneLists, ThePptxEndingInAnyCaseAndNothingElse) {
  // The dot is part of the ending, so ".pptx" alone passes while "pptx" and "lessonpptx" do not. A
  // missing path is simply no match.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"/tmp/lesson.pptx", true},
      {"/tmp/LESSON.PPTX", true},
      {"deck.PpTx", true},
      {".pptx", true},
      {"pptx", false},
      {"/tmp/lesson.pptx.zip", false},
      {"/tmp/lesson.ppt", false},
      {"/tmp/lessonpptx", false},
      {"/tmp/课件.pptx", true},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& [path, pptx] : cases) EXPECT_EQ(is_pptx_path(path), pptx) << path.value_or("-");
}

TEST(BoardSceneLists, CoursewareOverWebOverVideoOverPdfOverTheDefault) {
  struct Case {
    const char* name;
    SceneEnvironment env;
    Steps steps;
    bool courseware_test;
    bool pptx;
  };
  SceneEnvironment nothing;
  SceneEnvironment empty_courseware;  // present with an empty value
  // fixture_present stays false here, and that alone selects kPackage instead of kGivenPackage.
  empty_courseware.courseware = true;
  SceneEnvironment web_and_pdf;
  web_and_pdf.web = web_and_pdf.pdf = true;
  SceneEnvironment video_and_pdf;
  video_and_pdf.video = video_and_pdf.pdf = true;
  SceneEnvironment pdf;
  pdf.pdf = true;
  // With all four flags set, the courseware fixture still decides, and its ending selects kPptx.
  SceneEnvironment everything = courseware("/tmp/a.pptx");
  everything.web = everything.video = everything.pdf = true;
  SceneEnvironment not_text = courseware(std::nullopt);  // present, but not text
  SceneEnvironment pptx_alone;  // a PowerPoint fixture without the courseware test
  pptx_alone.fixture_present = true;
  // The ending matters only together with the courseware flag: this run gets the default list and
  // pptx stays false.
  pptx_alone.fixture = "/tmp/a.pptx";
  const std::vector<Case> cases = {
      {"nothing set", nothing, kDefault, false, false},
      {"courseware test without a fixture", empty_courseware, kPackage, true, false},
      {"courseware package fixture", courseware("/tmp/课件包"), kGivenPackage, true, false},
      {"upper-case PPTX fixture", courseware("/tmp/A.PPTX"), kPptx, true, true},
      {"bare .pptx", courseware(".pptx"), kPptx, true, true},
      {".pptx.zip fixture", courseware("/tmp/a.pptx.zip"), kGivenPackage, true, false},
      {"a fixture that is no text", not_text, kGivenPackage, true, false},
      {"web beats PDF", web_and_pdf, kWeb, false, false},
      {"video beats PDF", video_and_pdf, kVideo, false, false},
      {"PDF", pdf, kPdf, false, false},
      {"courseware beats all", everything, kPptx, true, true},
      {"a pptx fixture alone", pptx_alone, kDefault, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = choose_scene_list(c.env);
    EXPECT_EQ(list.steps, c.steps);
    EXPECT_EQ(list.courseware_test, c.courseware_test);
    EXPECT_EQ(list.pptx, c.pptx);
  }
}

TEST(BoardSceneLists, EachResultLineByItsOwnVariableAndTheBoardLineAlways) {
  const std::string_view cloud = product::check::kCloudBoardLine;
  // Cuts each line at its first space, leaving the leading word, so these cases check which lines
  // appear and in what order without depending on the rest of their text.
  const auto heads = [](const SceneEnvironment& env, bool pptx) {
    std::vector<std::string> out;
    for (const std::string& line : board_result_lines(env, pptx, true))
      out.emplace_back(line.substr(0, line.find(' ')));
    return out;
  };
  using Heads = std::vector<std::string>;
  SceneEnvironment both;
  // Video beats PDF when the steps are chosen, yet here both variables yield their own line.
  both.pdf = both.video = true;
  EXPECT_EQ(heads(both, false),
            (Heads{"PDF_BOARD_UI_OK", "VIDEO_BOARD_UI_OK", "CLOUD_BOARD_UI_OK"}));
  SceneEnvironment pptx = courseware("/tmp/a.pptx");
  // The deck line follows the pptx argument, which the caller passes separately from the
  // environment: true gives the PPTX line, false the COURSEWARE line.
  EXPECT_EQ(heads(pptx, true), (Heads{"PPTX_BOARD_UI_OK", "CLOUD_BOARD_UI_OK"}));
  EXPECT_EQ(heads(courseware("/tmp/课件包"), false),
            (Heads{"COURSEWARE_BOARD_UI_OK", "CLOUD_BOARD_UI_OK"}));
  // A PowerPoint fixture without the courseware test prints neither deck line.
  SceneEnvironment fixture_only;
  fixture_only.fixture = "/tmp/a.pptx";
  EXPECT_EQ(heads(fixture_only, false), (Heads{"CLOUD_BOARD_UI_OK"}));
  SceneEnvironment all = courseware("/tmp/a.pptx");
  all.web = all.video = all.pdf = true;
  // Pins the full order: PDF, video, deck, web, and the board line last. The order does not follow
  // the precedence used for choosing steps.
  EXPECT_EQ(heads(all, true), (Heads{"PDF_BOARD_UI_OK", "VIDEO_BOARD_UI_OK", "PPTX_BOARD_UI_OK",
                                     "WEB_BOARD_UI_OK", "CLOUD_BOARD_UI_OK"}));
  EXPECT_EQ(board_result_lines(SceneEnvironment{}, false, true).back(), cloud);
  // The text is written out because the other checks compare with the constant itself and would
  // not notice a change in it.
  EXPECT_EQ(cloud,
            "CLOUD_BOARD_UI_OK teacher_student=true image_hydration=true immediate_drag=true "
            "resize=true remove=true tombstone_undo=true texture_release=true");
}

// A deck line tells what the run's rejoin showed; the other lines do not depend on it.
TEST(BoardSceneLists, TheDeckLinesCarryTheRejoinsOutcome) {
  struct Case {
    const char* name;
    SceneEnvironment env;
    bool pptx;
    bool restored;
    std::string deck_line;  // empty: no deck line
  };
  // The cases come in pairs that differ only in the restored flag, and only the closing
  // rejoin_restore value may change with it.
  const Case cases[] = {
      {"a pptx deck restored", courseware("/tmp/a.pptx"), true, true,
       "PPTX_BOARD_UI_OK pptx_upload=true server_conversion=true offline_package=true "
       "teacher_pages=true student_follow=true rejoin_restore=true"},
      {"a pptx deck whose rejoin did not run", courseware("/tmp/a.pptx"), true, false,
       "PPTX_BOARD_UI_OK pptx_upload=true server_conversion=true offline_package=true "
       "teacher_pages=true student_follow=true rejoin_restore=false"},
      {"a package restored", courseware("/tmp/课件包"), false, true,
       "COURSEWARE_BOARD_UI_OK package_upload=true offline_package=true teacher_commit=true "
       "student_follow=true grant=true student_commit=true take_back=true rejoin_restore=true"},
      {"a package whose rejoin did not run", courseware("/tmp/课件包"), false, false,
       "COURSEWARE_BOARD_UI_OK package_upload=true offline_package=true teacher_commit=true "
       "student_follow=true grant=true student_commit=true take_back=true rejoin_restore=false"},
      {"no deck", SceneEnvironment{}, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = board_result_lines(c.env, c.pptx, c.restored);
    // These environments set neither PDF, video nor web, so the count is exact: the board line
    // alone, or a deck line followed by it.
    ASSERT_EQ(lines.size(), c.deck_line.empty() ? 1u : 2u);
    if (!c.deck_line.empty()) {
      EXPECT_EQ(lines.front(), c.deck_line);
    }
    EXPECT_EQ(lines.back(), product::check::kCloudBoardLine);
  }
}

TEST(BoardSceneLists, StepLinesFailuresAndCoursewarePictures) {
  EXPECT_EQ(product::check::scene_step_line(52), "CLOUD_BOARD_UI_STEP_OK 52");
  EXPECT_EQ(product::check::scene_not_converged(30), "cloud scene UI phase 30 did not converge");
  // Joins the picture's name with the side it is taken from, so one comparison covers names, sides
  // and order.
  const auto names = [](bool pptx, bool package, std::uint64_t step) {
    std::vector<std::string> out;
    for (const auto& shot : product::check::courseware_shots(pptx, package, step))
      out.push_back(std::string(shot.name) + (shot.teacher ? "@teacher" : "@student"));
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(true, true, 66),
            (Names{"pptx-teacher-page3@teacher", "pptx-student-page3@student"}));
  // When both flags are set, the result for step 61 is empty.
  EXPECT_EQ(names(true, true, 61), Names{});
  EXPECT_EQ(names(false, true, 63),
            (Names{"teacher-student-control@teacher", "student-control@student"}));
  EXPECT_EQ(names(false, true, 60), Names{});
  // With neither flag set there are no pictures.
  EXPECT_EQ(names(false, false, 61), Names{});
}

}  // namespace
