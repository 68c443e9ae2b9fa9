#pragma once
// The board scenarios of the two-process media check as the chain runs them: the board view,
// the live pen and the window raise, each over the room's window and the process's role.
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/media_check.hpp"

namespace product::check {

gui::Task<void> board_view_scenario(gui::App& app, check_support::Waits& waits,
                                    const MediaCheckParts& parts);
gui::Task<void> pen_live_scenario(gui::App& app, check_support::Waits& waits,
                                  const MediaCheckParts& parts);
gui::Task<void> raise_scenario(gui::App& app, check_support::Waits& waits,
                               const MediaCheckParts& parts);

}  // namespace product::check
