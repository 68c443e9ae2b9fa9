#pragma once
// The raise scenario of the two-process media check: with exactly two loaded material windows on
// the class's board, a window the teacher presses or drags by its title comes to the front, the
// same on both sides, and a press of a student without the right to arrange keeps the order.
// Each side writes "raise-{step}-{role}" once it saw the step's front window.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "core/scene/document.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::raise_check {

using Room = gui::Entity<room::RoomView>;
using scene::Id;

// The board's objects that are neither ink nor text (its windows), in drawing order.
std::vector<Id> material_ids(const scene::ObjectList& objects);
// The scenario may start: the class lists exactly two materials, both loaded, and the board
// shows exactly two windows.
bool two_windows_ready(std::size_t listed, std::size_t loaded, const std::vector<Id>& windows);
// The expected window is the last drawn, at a poll later than `hold` after the step's action.
bool front_seen(const std::vector<Id>& windows, const Id& expected,
                std::chrono::nanoseconds since_step, std::chrono::nanoseconds hold);

enum class Action { MoveByTitle, Press, NudgeByTitle };
struct RaiseStep {
  const char* name;
  bool upper_target;  // else the lower window
  bool by_teacher;
  bool upper_in_front;  // the front window expected after the step
  Action action;
};
const std::vector<RaiseStep>& raise_steps();

// The ids in the 36-character hyphenated form, bracketed.
std::string ids_text(const std::vector<Id>& ids);

inline constexpr const char* kRaiseLine =
    "CLASSROOM_RAISE_OK pressed_comes_front=true both_sides=true title_bar=true "
    "unauthorized_keeps_order=true";

// The scenario; `role` is the checked role text, which names its barrier files.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::raise_check
