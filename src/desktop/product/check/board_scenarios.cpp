/*
 * Adapts three room checks to one shared signature: each function takes the window, room and role
 * out of the parts it is given and hands them, with the app and the waits, to its check, whose
 * task it returns without awaiting it.
 */
#include "desktop/product/check/board_scenarios.hpp"

#include "desktop/room_checks/board_view_check.hpp"
#include "desktop/room_checks/pen_live_check.hpp"
#include "desktop/room_checks/raise_check.hpp"

namespace product::check {

gui::Task<void> board_view_scenario(gui::App& app, check_support::Waits& waits,
                                    const MediaCheckParts& parts) {
  return room_checks::board_view_check::run(app, waits, parts.window, parts.room, parts.role);
}

gui::Task<void> pen_live_scenario(gui::App& app, check_support::Waits& waits,
                                  const MediaCheckParts& parts) {
  return room_checks::pen_live_check::run(app, waits, parts.window, parts.room, parts.role);
}

gui::Task<void> raise_scenario(gui::App& app, check_support::Waits& waits,
                               const MediaCheckParts& parts) {
  return room_checks::raise_check::run(app, waits, parts.window, parts.room, parts.role);
}

}  // namespace product::check
