#pragma once
// Which numbered board scene steps the product check works through, chosen from the run's
// environment, and the board result lines it prints once the whole list has passed. Pure: the
// environment is read once into `SceneEnvironment`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace product::check {

// The variables that choose the list; a variable that is present counts whatever its value.
struct SceneEnvironment {
  bool courseware = false;             // "WEXA_COURSEWARE_SCENE_TEST"
  std::optional<std::string> fixture;  // "WEXA_COURSEWARE_FIXTURE", when it is text
  bool fixture_present = false;        // present at all, even when not text
  bool web = false;                    // "WEXA_WEB_SCENE_TEST"
  bool video = false;                  // "WEXA_VIDEO_SCENE_TEST"
  bool pdf = false;                    // "WEXA_PDF_SCENE_TEST"
  bool text = false;                   // "WEXA_TEXT_SCENE_TEST": the text scenarios instead
};

SceneEnvironment read_scene_environment();

// Longer than 4 bytes and ending in ".pptx" in any ASCII letter case; absent gives false.
bool is_pptx_path(const std::optional<std::string>& path);

struct SceneList {
  bool courseware_test = false;
  bool pptx = false;  // the courseware test with a PowerPoint fixture
  std::vector<std::uint64_t> steps;
};

// Courseware over web over video over PDF over the default list.
SceneList choose_scene_list(const SceneEnvironment& env);

// One line per variable that asks for it, in their fixed order, then "CLOUD_BOARD_UI_OK"; a
// deck line's "rejoin_restore=" tells whether the rejoin showed the board as it was.
std::vector<std::string> board_result_lines(const SceneEnvironment& env, bool pptx,
                                            bool rejoin_restored);

inline constexpr std::string_view kCloudBoardLine =
    "CLOUD_BOARD_UI_OK teacher_student=true image_hydration=true immediate_drag=true resize=true "
    "remove=true tombstone_undo=true texture_release=true";

}  // namespace product::check
