/*
 * Turns the scene variables into a plain struct and works out from it which step codes run and
 * which result lines are due. Only the reading function and its small helper touch the process
 * environment; the list and the lines depend on their arguments alone. Two of the line constants
 * end in an open "rejoin_restore=", which is completed with true or false when the lines are
 * built.
 */
#include "desktop/product/check/board_scene_lists.hpp"

#include <cstdlib>

#include "core/base/utf8.hpp"

namespace product::check {

namespace {

constexpr std::string_view kPdfLine =
    "PDF_BOARD_UI_OK upload=true native_render=true local_page_immediate=true "
    "teacher_student_page_sync=true independent_instances=true restored_page=true "
    "local_reading=true detached_teacher_updates=true return_follow=true";
constexpr std::string_view kVideoLine =
    "VIDEO_BOARD_UI_OK upload=true preview=true native_frames=true play=true seek=true "
    "pause=true shared_clock=true annotations=true restore=true release=true";
constexpr std::string_view kPptxLine =
    "PPTX_BOARD_UI_OK pptx_upload=true server_conversion=true offline_package=true "
    "teacher_pages=true student_follow=true rejoin_restore=";
constexpr std::string_view kCoursewareLine =
    "COURSEWARE_BOARD_UI_OK package_upload=true offline_package=true teacher_commit=true "
    "student_follow=true grant=true student_commit=true take_back=true rejoin_restore=";
constexpr std::string_view kWebLine =
    "WEB_BOARD_UI_OK saved_link=true preparation=true native_snapshot=true "
    "isolated_interaction=true restored_reference=true released=true";

bool present(const char* name) {
  return std::getenv(name) != nullptr;
}

// Changes only the ASCII letters A to Z, whatever the locale, and leaves the bytes of multi-byte
// characters as they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

SceneEnvironment read_scene_environment() {
  SceneEnvironment env;
  env.courseware = present("WEXA_COURSEWARE_SCENE_TEST");
  if (const char* fixture = std::getenv("WEXA_COURSEWARE_FIXTURE")) {
    env.fixture_present = true;
    // A fixture that is not valid UTF-8 stays absent here while fixture_present is set. In a
    // courseware run it therefore cannot count as a deck, yet it still leads to the short list 60,
    // 4, 5.
    if (base::utf8::is_valid(fixture)) env.fixture = fixture;
  }
  env.web = present("WEXA_WEB_SCENE_TEST");
  env.video = present("WEXA_VIDEO_SCENE_TEST");
  env.pdf = present("WEXA_PDF_SCENE_TEST");
  env.text = present("WEXA_TEXT_SCENE_TEST");
  return env;
}

bool is_pptx_path(const std::optional<std::string>& path) {
  constexpr std::string_view kEnding = ".pptx";
  // Past this test the path has at least 5 bytes, as many as the ending, so the subtraction below
  // cannot wrap. The bare name ".pptx" passes, while "a.ppt" is long enough but fails on its first
  // byte.
  if (!path || path->size() <= 4) return false;
  const std::string_view tail = std::string_view(*path).substr(path->size() - kEnding.size());
  for (std::size_t i = 0; i < kEnding.size(); ++i)
    if (lower(tail[i]) != kEnding[i]) return false;
  return true;
}

SceneList choose_scene_list(const SceneEnvironment& env) {
  SceneList list;
  list.courseware_test = env.courseware;
  // A fixture path alone changes nothing: without the courseware variable this stays false.
  list.pptx = env.courseware && is_pptx_path(env.fixture);
  // In a courseware run "Deck.PPTX" gives 60, 65, 66, 4, 5, no fixture at all gives the steps 60
  // to 63 before 4 and 5, and another kind of fixture gives 60, 4, 5.
  if (list.pptx)
    list.steps = {60, 65, 66, 4, 5};
  else if (env.courseware && !env.fixture_present)
    list.steps = {60, 61, 62, 63, 4, 5};
  else if (env.courseware)
    list.steps = {60, 4, 5};
  else if (env.web)
    list.steps = {0, 1, 2, 3, 16, 17, 18, 4, 5};
  else if (env.video)
    list.steps = {0, 1, 10, 2, 3, 13, 14, 15, 4, 5};
  else if (env.pdf)
    list.steps = {0, 1, 10, 2, 3, 19, 20, 21, 8, 9, 22, 23, 24, 25, 26, 27, 28, 30, 29, 4, 5};
  else
    list.steps = {0, 1, 10, 2, 3, 50, 51, 52, 4, 5};
  return list;
}

std::vector<std::string> board_result_lines(const SceneEnvironment& env, bool pptx,
                                            bool rejoin_restored) {
  const std::string_view restored = rejoin_restored ? "true" : "false";
  std::vector<std::string> lines;
  if (env.pdf) lines.emplace_back(kPdfLine);
  if (env.video) lines.emplace_back(kVideoLine);
  // A deck gets its own line in place of the package line, never both.
  if (pptx)
    lines.push_back(std::string(kPptxLine) + std::string(restored));
  else if (env.courseware)
    lines.push_back(std::string(kCoursewareLine) + std::string(restored));
  if (env.web) lines.emplace_back(kWebLine);
  lines.emplace_back(kCloudBoardLine);
  return lines;
}

}  // namespace product::check
