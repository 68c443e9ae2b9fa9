#pragma once
// The classroom window check: 41 steps on the check window's classroom view, each inside one
// update of the window, with the state the steps hand on to each other. The steps put every
// piece of class state in themselves (participants, grants, rewards, devices) and open no call;
// from the third part on they also post real mouse input, whose effect the next step checks.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/scene/types.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace classroom_check {

inline constexpr int kWindowSteps = 41;
inline constexpr std::string_view kWindowCheckLine =
    "CLASSROOM_UI_OK pen_width=16 floating_tiles=true restore=true tool_render=true resize=true "
    "microphone_menu=true tiles=true reward_flash=true highlighter=true student_tools=false "
    "permit_notice=true menus=true picture_windows=true material_bars=true material_frame=true "
    "pen_menu=true stacked_windows=true minimize=true follower_camera=locked capture=false";

// What the steps carry from one to the next; empty before step 0.
struct WindowCheckState {
  float board_height = 0;
  std::vector<scene::Id> tiles;  // the two call windows opened for the participants
  std::optional<gui::Bounds> board_bounds;
  std::uint64_t object_count = 0;
  scene::Rect rect;  // the window or material rectangle saved last
  scene::Rect resized_rect;
  gui::Point drop_point;  // window pixels
  gui::Point centre;      // the board's centre, window pixels
  std::optional<scene::Id> material;
};

// The teacher's class: "上课中 00:10", the teacher "我" and the student "学生" with 2 stars, the
// reward count given, the board granted and nothing else.
workspace::room::ClassroomRoomState teacher_state(std::uint64_t rewards);

// The screenshot a step takes, when it takes one.
std::optional<std::string_view> step_shot_name(int step);

// One step (0 to 40). A failed condition throws `check_support::CheckFailure` with its sentence.
void run_classroom_ui_check(WindowCheckState& state, int step, gui::Window& window, gui::App& app,
                            const gui::Entity<classroom::ClassroomView>& view);

}  // namespace classroom_check
