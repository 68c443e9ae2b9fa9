#pragma once
// The class opens on 暖场 with the newest preparation pinned, only the teacher keeps the stage
// bar, and the teacher's switch to 温故 is recorded by the service.
#include <string>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"

namespace product::check {

inline constexpr std::string_view kStageBarLine =
    "STAGE_BAR_OK teacher_only=true latest_preparation=true warmup_first=true "
    "switch_recorded=true";

// The teacher's stage bar as the failed first wait shows it: the pinned preparation (empty when
// none), the stage's number in plan order or 255 while none is known, and whether the pinned
// preparation is still loading.
std::string stage_bar_state_text(const cloud_scene::CloudScene& board);

// Each service read is started only after its 100 ms pause, so the service has 6 s in all.
inline constexpr int kStageReadTries = 60;

gui::Task<void> run_stage_bar_check(gui::App& app, gui::AnyWindowHandle window,
                                    check_support::Waits& waits, RoomPair pair);

}  // namespace product::check
