#pragma once
// The layout history checks over the teacher's and the student's rooms of one class: each
// layout action (resize, bring to front, undo, redo) taken in the teacher's room is one commit
// that reaches the student's, and a series whose net effect is nil ends exactly where it began,
// with the same object ids.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/scene_replica/replica.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace layout_check {

inline constexpr std::string_view kHistoryLine =
    "LAYOUT_HISTORY_UI_OK board_event=true move=true resize=true repeat_undo_redo=true "
    "peer_converged=true";
inline constexpr std::string_view kFrontLine =
    "LAYOUT_FRONT_UI_OK two_objects=true one_commit=true unchanged_neighbour=true "
    "repeat_undo_redo=true";

inline constexpr std::uint64_t kResize = 3;
inline constexpr std::uint64_t kUndo = 33;
inline constexpr std::uint64_t kRedo = 34;
inline constexpr std::uint64_t kFront = 36;
inline constexpr std::uint64_t kHistoryActions[] = {kUndo, kRedo, kResize, kUndo, kRedo, kUndo};
inline constexpr std::uint64_t kFrontActions[] = {kFront, kUndo, kRedo, kUndo};

using Listed = std::vector<control::scene_replica::ListedObject>;

// A room's shared board read at one moment: its listed objects and the saved revision, which
// moves once per committed object change.
struct LayoutSnapshot {
  Listed listed;
  std::uint64_t saved_revision = 0;
};
LayoutSnapshot layout_snapshot(const room::RoomView& view, const gui::App& app);

// Listed entries that are not call pictures.
std::size_t plain_objects(const Listed& listed);

// One step has reached both rooms: the same saved revision, above the baseline, the same
// listed objects (floats compared exactly) and both boards settled.
bool rooms_agree(const LayoutSnapshot& first, const LayoutSnapshot& second, std::uint64_t baseline,
                 bool first_settled, bool second_settled);

// The front scenario's board: exactly two plain objects (an equality failure otherwise).
void require_two_plain_objects(const LayoutSnapshot& start);
// After a step: the layout moved ("history did not change geometry/order").
void require_changed(const Listed& before, const Listed& after);
// After the history series: back where it began.
void require_history_restored(const Listed& start, const Listed& end);
// After the front series: both objects back exactly, one commit per action.
void require_front_restored(const LayoutSnapshot& start, const LayoutSnapshot& end,
                            std::size_t actions);

// Puts a room in the window, so that the next frame drawn is its board.
using ShowRoom = std::function<void(gui::App& app, const gui::Entity<room::RoomView>& room)>;

// One step: the action in the teacher's room, both rooms polled every 50 ms until they agree
// (at most 15 s, "layout history step {} did not converge"), then the layout must have changed.
gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                    ShowRoom show, gui::Entity<room::RoomView> teacher,
                    gui::Entity<room::RoomView> student, std::uint64_t action);
// Undo, redo, resize, undo, redo, undo of a change already in the history, acting on the selected
// object; prints the history line.
gui::Task<void> history(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                        ShowRoom show, gui::Entity<room::RoomView> teacher,
                        gui::Entity<room::RoomView> student);
// Front, undo, redo, undo on a board with two plain objects; prints the front line.
gui::Task<void> front(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                      ShowRoom show, gui::Entity<room::RoomView> teacher,
                      gui::Entity<room::RoomView> student);

}  // namespace layout_check
