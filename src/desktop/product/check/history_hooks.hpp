#pragma once
// The history scenarios the board scene steps carry: the layout history after the drag, bring to
// front once two materials lie on the board, the own-stroke history and the student's ink after
// the teacher's stroke.
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/board_scene_hooks.hpp"

namespace product::check {

gui::Task<void> layout_history_hook(SceneStep& step);
gui::Task<void> layout_front_hook(SceneStep& step);
gui::Task<void> ink_history_hook(SceneStep& step);

}  // namespace product::check
