#pragma once
// The classroom window's slots that the shared board view answers: its sends, transfers,
// preparation tray and side panel, the call pictures and the drops onto the board.
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace room {

// The slots hold the view weakly: once it is gone they do nothing and read empty.
classroom::SharedBoardLink board_slots(gui::WeakEntity<cloud_scene::CloudScene> weak);

}  // namespace room
