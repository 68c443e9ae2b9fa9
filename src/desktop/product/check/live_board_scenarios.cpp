/*
 * Adapts two live board checks to the scenario chain by unpacking MediaCheckParts: both get the
 * window and the room, but the text check takes the role itself and the ink check only the teacher
 * flag.
 */
#include "desktop/product/check/live_board_scenarios.hpp"

#include "desktop/product/check/ink_live_check.hpp"
#include "desktop/room_checks/text_live_check.hpp"

namespace product::check {

gui::Task<void> text_live_scenario(gui::App& app, check_support::Waits& waits,
                                   const MediaCheckParts& parts) {
  return room_checks::text_live_check::run(app, waits, parts.window, parts.room, parts.role);
}

gui::Task<void> ink_live_scenario(gui::App& app, check_support::Waits& waits,
                                  const MediaCheckParts& parts) {
  return ink_live_check::run(app, waits, parts.window, parts.room, parts.teacher);
}

}  // namespace product::check
