#pragma once
// The own-stroke history check: a participant's strokes undone, redone, scaled and deleted come
// back with the same identity, attachment and geometry on both boards. What one room shows is
// read once per step; whether a step has reached both rooms is decided on those readings.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/stroke_snapshot.hpp"

namespace room_checks::ink_history_check {

inline constexpr const char* kStepLine = "INK_HISTORY_STEP_OK {} removed={}";
inline constexpr const char* kResultLine =
    "INK_HISTORY_UI_OK create=true resize=true delete=true undo_redo=true stable_identity=true "
    "peer_bitmap=true";

// One history step: a room action and whether it leaves the newest stroke removed.
struct HistoryStep {
  std::uint64_t action = 0;
  bool removed = false;
};
// Undo the creation, redo, enlarge, restore, delete and restore twice, unresize: the strokes end
// as they began.
inline constexpr HistoryStep kHistorySteps[] = {
    {37, true}, {38, false}, {39, false}, {37, false}, {38, false},
    {40, true}, {37, false}, {38, true},  {37, false}, {37, false},
};

// A room's shared board as one step reads it.
struct RoomInk {
  std::uint64_t saved_revision = 0;
  bool settled = false;
  std::vector<StrokeSnapshot> strokes;
};

// Both rooms saved the same revision, above the one recorded before the action, both settled,
// show the same strokes, and the acting room holds one stroke fewer than at the start when the
// step removes one.
bool step_converged(const RoomInk& acting, const RoomInk& other, std::uint64_t recorded,
                    std::size_t starting_strokes, bool removed);
// Both settled, the teacher's board holds exactly two strokes and the student's the same.
bool share_two_strokes(const RoomInk& teacher, const RoomInk& student);

// Inside an update of the room: its saved revision and strokes, and, when `ask_settled`, whether
// its board has settled (a room showing an error ends the check).
RoomInk read_room_ink(room::RoomView& view, bool ask_settled, room::RoomView::Cx& cx);
// The room's strokes, read without drawing.
std::expected<std::vector<StrokeSnapshot>, std::string> stroke_snapshot(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<room::RoomView>& room);
// The room's saved revision.
std::expected<std::uint64_t, std::string> saved_revision(gui::App& app, gui::AnyWindowHandle window,
                                                         const gui::Entity<room::RoomView>& room);

}  // namespace room_checks::ink_history_check
