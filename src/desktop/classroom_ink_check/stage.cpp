/*
 * Runs the ink check as one foreground task that pauses, then performs a step inside an update of
 * the window. Each step goes to the ink, eraser or selection part through an Env, which draws,
 * posts mouse input, sends keys and reads pixels. InkCheckState carries ids, frames and pixels
 * between steps, so they must run in order. A failure inside a step is caught there and thrown
 * again outside the update.
 */
#include "desktop/classroom_ink_check/stage.hpp"

#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/posting.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/classroom_ink_check/step_env.hpp"
#include "desktop/gui/input/keystroke.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"

namespace classroom_ink_check {

namespace {

using check_support::caught;
using check_support::fail;

constexpr std::string_view kWindowClosed = "classroom UI window closed";

using check_support::postable;

}  // namespace

namespace steps {

void Env::draw() {
  check_support::force_frame(window, app);
}

// Adds only the board's origin, without zoom or pan, so p is in view points: with the origin at
// (80, 60), (300, 300) becomes (380, 360).
gui::Point Env::at(scene::Vec2 p) const {
  return {b().bounds.origin.x + p.x, b().bounds.origin.y + p.y};
}

// dx and dy are relative to the start; the selection steps pass 0, 0 for a plain click.
void Env::post_drag(gui::Point from, float dx, float dy) {
  const std::intptr_t handle = postable(window);
  if (const auto error = native::post_drag(handle, from.x, from.y, dx, dy)) fail(*error);
}

void Env::post_move(gui::Point to) {
  const std::intptr_t handle = postable(window);
  if (const auto error = native::post_mouse_move(handle, to.x, to.y)) fail(*error);
}

void Env::press(std::string_view keystroke) {
  auto parsed = gui::parse_keystroke(keystroke);
  if (!parsed) fail(std::string(check_support::kErrUnwrapped) + ": " + parsed.error());
  // Unlike the posted mouse input, the key is dispatched to the window directly, within the
  // running step.
  window.dispatch_input(gui::KeyDownEvent{*parsed, false, ""}, app);
}

std::uint64_t Env::count(native::LogicalRect rect, std::uint32_t rgb) {
  return native::window_region_has_color(window, rect, rgb).value_or(0);
}

void Env::shot(std::string_view name) {
  (void)check_support::save_shot(window, name);
}

void empty_board(scene::Board& b, scene::Board::Cx& cx) {
  // An open gesture is ended while its objects still exist. Selection and pick are cleared with
  // the objects so that they name none that are gone, and the board is notified last, when the
  // model is in its final state.
  b.model.finish_gesture();
  b.model.doc.objects.clear();
  b.model.doc.windows.clear();
  b.model.selection.clear();
  b.model.picked.reset();
  b.objects_changed(cx);
}

}  // namespace steps

bool tiles_composed(const scene::ink_tiles::InkCache& cache) {
  // A single fallback paint is enough to make this false, however many tiles were painted.
  return cache.tile_paints > 0 && cache.fallback_paints == 0;
}

bool ink_tiles_ready(gui::Window& window, gui::App& app, const gui::Entity<scene::Board>& board) {
  // The frame is forced first so that the counts read next reflect a fresh paint.
  check_support::force_frame(window, app);
  return tiles_composed(app.read(board).ink_cache());
}

// An error means the window could not be updated; false only means the tiles are not there yet,
// and the caller may poll again.
std::expected<bool, std::string> ink_tiles_ready(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<classroom::ClassroomView>& view) {
  auto ready = app.update_window(window, [&](gui::Window& w, gui::App& a) {
    const gui::Entity<scene::Board> board = a.read(view).board;
    return ink_tiles_ready(w, a, board);
  });
  if (!ready) return std::unexpected(std::string(ready.error()));
  return *ready;
}

void run_classroom_ink_check(gui::Window& window, gui::App& app,
                             const gui::Entity<classroom::ClassroomView>& view, int step,
                             InkCheckState& state) {
  steps::Env e{window, app, view, app.read(view).board};
  // Drawn before the step so that it reads bounds and pixels from a current frame, and again
  // afterwards to show what it changed.
  e.draw();
  if (step < 7)
    steps::ink_step(state, step, e);
  else if (step < 9)
    steps::eraser_step(state, step, e);
  else if (step == 9) {
    // The eraser half must come first: it checks the stroke that undo restored, and the selection
    // half then empties the board.
    steps::eraser_step(state, step, e);
    steps::selection_step(state, step, e);
  } else if (step < 16)
    steps::selection_step(state, step, e);
  else
    check_support::write_line(kClosingLine);
  e.draw();
}

// The task holds app and waits by reference, so both must outlive it.
gui::Task<void> run_stage(gui::AnyWindowHandle window, gui::Entity<classroom::ClassroomView> view,
                          gui::App& app, check_support::Waits& waits) {
  // Started here, so that the driver only awaits it.
  return app.foreground().spawn(
      [window, view = std::move(view), &app, &waits]() -> gui::Task<void> {
        InkCheckState state;
        for (int step = 0; step < kInkSteps; ++step) {
          // The pause lies outside any window update and lets input posted by the previous step
          // arrive before this one checks it.
          co_await waits.pause(kStepWait);
          if (step == 3 || step == 6) {
            // Never a failure by itself: step 3 or 6 tells what did not come.
            for (int poll = 0; poll < kTilePolls; ++poll) {
              const auto ready = ink_tiles_ready(app, window, view);
              if (!ready) fail(ready.error());
              if (*ready) break;
              co_await waits.pause(kTilePoll);
            }
          }
          auto outcome = app.update_window(window, [&](gui::Window& w, gui::App& a) {
            // Caught inside the callback so that no exception passes through update_window.
            return caught([&] { run_classroom_ink_check(w, a, view, step, state); });
          });
          // No outcome means the step did not run, so this is tested before the outcome is
          // unpacked.
          if (!outcome) fail(std::string(kWindowClosed));
          check_support::thrown_again(std::move(*outcome));
        }
        // For the bench: the stage ends here.
        waits.mark("ink stage ends");
      });
}

}  // namespace classroom_ink_check
