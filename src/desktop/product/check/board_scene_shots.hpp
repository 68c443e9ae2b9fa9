#pragma once
// The courseware pictures of the board scene steps: after steps 60, 65 and 66 of a PowerPoint
// deck, and 61 and 63 of a courseware package, the teacher's room and then the student's, each
// with its first courseware opened, saved as "{dir}/{name}.png" and reported as
// "COURSEWARE_SHOT ok|failed {path}". A picture that cannot be written only says so.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/product/check/board_scene_hooks.hpp"

namespace product::check {

// "WEXA_COURSEWARE_SHOT_DIR" when it is valid text, else "WEXA_UI_SHOT_DIR" likewise, else none.
std::optional<std::string> courseware_shot_dir();

struct CoursewareShot {
  std::string_view name;
  bool teacher = false;
};
// The pictures of one step, in order; none for most.
std::vector<CoursewareShot> courseware_shots(bool pptx, bool courseware_test, std::uint64_t step);

std::string courseware_shot_line(bool ok, std::string_view path);

// The hook: the step's pictures when a folder is known.
gui::Task<void> take_courseware_shots(SceneStep& step);

}  // namespace product::check
