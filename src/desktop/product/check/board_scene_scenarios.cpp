/*
 * Fits separate checks to the hook signature: each function picks its check's arguments out of the
 * SceneStep and returns the task for the loop to await. Results travel between hooks through that
 * same struct, such as the press count read before a step and used by the page click after it.
 */
#include "desktop/product/check/board_scene_scenarios.hpp"

#include "desktop/check_support/failure.hpp"
#include "desktop/product/check/deck_ink_check.hpp"
#include "desktop/product/check/import_check.hpp"
#include "desktop/product/check/page_click_check.hpp"
#include "desktop/product/check/rejoin_check.hpp"
#include "desktop/product/check/stage_bar_check.hpp"

namespace product::check {

gui::Task<void> stage_bar_scenario(SceneStep& step) {
  return run_stage_bar_check(step.app, step.window, step.waits, step.pair);
}

gui::Task<void> rejoin_scenario(SceneStep& step) {
  return run_rejoin_check(step.app, step.window, step.root, step.waits, step.pair, step.list.pptx,
                          step.shot_dir, step.rejoin_restored);
}

gui::Task<void> read_press_counter(SceneStep& step) {
  return step.app.foreground().spawn([&step]() -> gui::Task<void> {
    auto counted = press_counter(step.app, step.window, step.pair.teacher);
    // The next line reads the value, so it relies on this call not returning.
    if (!counted) check_support::fail(std::move(counted.error()));
    // Overwritten before each step, so the page click after step 65 gets the count from just
    // before 65, not from before 60.
    step.press_counter = *counted;
    co_return;
  });
}

gui::Task<void> page_click_scenario(SceneStep& step) {
  return run_page_click_check(step.app, step.window, step.waits, step.pair, step.step,
                              step.list.pptx, step.press_counter);
}

gui::Task<void> deck_ink_scenario(SceneStep& step) {
  // The loop awaits whatever a hook returns, so without a deck it gets a task that ends at once.
  if (!step.list.pptx) return step.app.foreground().spawn([]() -> gui::Task<void> { co_return; });
  return run_deck_ink_checks(step.app, step.window, step.root, step.waits, step.pair,
                             step.shot_dir);
}

gui::Task<void> import_scenario(SceneStep& step) {
  return run_import_check(step.app, step.window, step.root, step.waits, step.imports);
}

}  // namespace product::check
