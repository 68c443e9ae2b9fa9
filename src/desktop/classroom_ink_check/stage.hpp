#pragma once
// The classroom smoke's ink stage: seventeen steps on the check window's classroom board, 180 ms
// apart, each inside one update of the window. A stroke drawn and finished at zoom 1 and 2 must
// look the same from its ink tiles; the eraser shows its own cursor and cuts a stroke where it
// passed; a box selection moves, deletes and comes back as one. Its lines: two "INK_CRISP_OK",
// "INK_ERASER_UI_OK …" and last "CLASSROOM_INK_UI_OK …".
#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene/types.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom_ink_check/window_pixels.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom_ink_check {

inline constexpr int kInkSteps = 17;
inline constexpr std::chrono::milliseconds kStepWait{180};
// Before steps 3 and 6, while the finished stroke's tiles render.
inline constexpr std::chrono::milliseconds kTilePoll{50};
inline constexpr int kTilePolls = 40;

inline constexpr std::string_view kEraserLine =
    "INK_ERASER_UI_OK cursor=one_eraser centred=true partial=true undo=true";
inline constexpr std::string_view kClosingLine =
    "CLASSROOM_INK_UI_OK finished_as_drawn=1x,2x eraser_cursor=true partial_erase=true "
    "box_select=true move=true backspace=true escape=true";

// What a step keeps for a later one; empty before step 0.
struct InkCheckState {
  std::vector<Rgb> live;  // the stroke as drawn, before the pen lifted
  std::vector<scene::Id> ids;
  std::vector<scene::Rect> frames_before;  // of `ids`, before the selection moved
};

// The frame just drawn composed all visible ink from ready tiles and scheduled none.
bool tiles_composed(const scene::ink_tiles::InkCache& cache);
// Draws the window now, then reads the board's counts of that frame.
bool ink_tiles_ready(gui::Window& window, gui::App& app, const gui::Entity<scene::Board>& board);
// The same for the board the classroom view holds, in one update of the window.
std::expected<bool, std::string> ink_tiles_ready(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<classroom::ClassroomView>& view);

// One step (0 to 16) inside an update of the window. A failed condition throws
// `check_support::CheckFailure` with its sentence.
void run_classroom_ink_check(gui::Window& window, gui::App& app,
                             const gui::Entity<classroom::ClassroomView>& view, int step,
                             InkCheckState& state);

// The stage as the smoke's driver runs it, after the stages before it; throws the first
// failure.
gui::Task<void> run_stage(gui::AnyWindowHandle window, gui::Entity<classroom::ClassroomView> view,
                          gui::App& app, check_support::Waits& waits);

}  // namespace classroom_ink_check
