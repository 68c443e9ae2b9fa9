#pragma once
// The scenarios of the board scene loop as rows of its hook table: the stage bar before the
// list, the student's rejoin before step 4, the press reading before each step, the page click
// after steps 61 and 65, the deck's ink and window after step 66 of a PowerPoint deck, and the
// imports after step 50.
#include "desktop/product/check/board_scene_hooks.hpp"

namespace product::check {

gui::Task<void> stage_bar_scenario(SceneStep& step);
gui::Task<void> rejoin_scenario(SceneStep& step);
gui::Task<void> read_press_counter(SceneStep& step);
gui::Task<void> page_click_scenario(SceneStep& step);
gui::Task<void> deck_ink_scenario(SceneStep& step);
gui::Task<void> import_scenario(SceneStep& step);

}  // namespace product::check
