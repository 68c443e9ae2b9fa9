#pragma once
// The classroom smoke's material volume stage, on the check window's classroom view after the
// window check: a test video's bar (a knob drag that sets its player's level and draws nothing,
// the speaker that mutes and keeps the level, a narrow window without a track), then a test
// courseware's bar (the same drag, a drag past the start to silence) and the page's own sound at
// this side's level, before and after a reload. Prints its result line when every condition held.
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/gui.hpp"

namespace classroom_volume_check {

inline constexpr std::string_view kVolumeLine =
    "MATERIAL_VOLUME_OK video_drag=true video_mute=true narrow=true courseware_drag=true "
    "courseware_page=true courseware_reload=true";

// The first failed condition throws `check_support::CheckFailure` with its sentence.
gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window,
                    gui::Entity<classroom::ClassroomView> view, check_support::Waits& waits);

}  // namespace classroom_volume_check
