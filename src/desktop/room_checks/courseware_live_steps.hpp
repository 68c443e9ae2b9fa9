#pragma once
// The courseware live scenario's steps: small reads of one side's shared board, each in one
// update of the classroom window on the joined class's room view. The polling steps draw the
// window once before they read; their conditions are the rules' (courseware_live_rules.hpp).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/courseware_live_rules.hpp"

namespace room_checks::courseware_live_check {

using Room = gui::Entity<room::RoomView>;
template <class R>
using StepAnswer = std::expected<R, std::string>;

// The board as a wait reads it, after one drawn frame.
StepAnswer<BoardReading> read_board(gui::App& app, gui::AnyWindowHandle window, const Room& room);

StepAnswer<bool> deck_loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<bool> anim_step_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                                bool teacher, const std::vector<Json>& accepted,
                                const Json& previous);
StepAnswer<bool> literacy_loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<bool> set_opened(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<bool> mark_logged(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                             std::size_t mark);
StepAnswer<bool> page_reached(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                              bool teacher, std::uint64_t target);
StepAnswer<bool> loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<bool> next_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<bool> grant_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<bool> pick_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                           const Json& expected);

// Not drawn first: the first instance's data (null without one), every instance's state, the
// literacy marks' counts and text, and the room's board sync summary.
StepAnswer<Json> page_data(gui::App& app, gui::AnyWindowHandle window, const Room& room);
StepAnswer<std::vector<Json>> courseware_states(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room);
StepAnswer<LiteracyStatus> literacy_status(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room);
StepAnswer<std::string> board_summary(gui::App& app, gui::AnyWindowHandle window, const Room& room);

// Sends a room action in an update of the window; the media call's phase.
StepAnswer<bool> room_action(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                             std::uint64_t action);
// The room action once no room command is in flight (the room drops a command sent meanwhile):
// true once sent.
StepAnswer<bool> room_action_when_idle(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                                       std::uint64_t action);
StepAnswer<std::uint64_t> call_phase(gui::App& app, gui::AnyWindowHandle window, const Room& room);

}  // namespace room_checks::courseware_live_check
