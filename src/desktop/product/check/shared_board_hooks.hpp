#pragma once
// The shared board scenarios hung on the board scene steps: the material permission and the
// minimise after step 3 (not with the web list), the minimise of the converted deck after step 66
// (the PowerPoint list) and the paste sync after step 52 (the default list alone holds it).
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/board_scene_hooks.hpp"

namespace product::check {

gui::Task<void> material_permission_hook(SceneStep& step);
gui::Task<void> minimize_hook(SceneStep& step);
gui::Task<void> deck_minimize_hook(SceneStep& step);
gui::Task<void> paste_sync_hook(SceneStep& step);

}  // namespace product::check
