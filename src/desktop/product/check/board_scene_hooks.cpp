/*
 * Binds scenario functions to step codes and moments in one constant table, which is handed out as
 * a span and filtered by the caller. Where rows share a step and a moment their position decides:
 * after step 66 the deck's ink comes first, then the pictures, then the minimizing.
 */
#include "desktop/product/check/board_scene_hooks.hpp"

#include <array>

#include "desktop/check_support/failure.hpp"
#include "desktop/product/check/board_scene_scenarios.hpp"
#include "desktop/product/check/board_scene_shots.hpp"
#include "desktop/product/check/history_hooks.hpp"
#include "desktop/product/check/shared_board_hooks.hpp"

namespace product::check {

namespace {

// After the teacher's insert: the student tries to resize and erase it, and must not.
gui::Task<void> student_tries_the_insert(SceneStep& step) {
  // The task keeps only a reference to the step, so the SceneStep must outlive it.
  return step.app.foreground().spawn([&step]() -> gui::Task<void> {
    // The action and the redraw share one window update, so the frame drawn already reflects the
    // action. An error here means that the update itself failed.
    const auto done = step.app.update_window(step.window, [&](gui::Window& w, gui::App& a) {
      a.update(step.pair.student,
               [](ClassView& v, ClassView::Cx& cx) { v.handle_room_action(6, cx); });
      w.draw(a);
    });
    if (!done) check_support::fail(done.error());
    co_return;
  });
}

// In the order they run within one step.
constexpr std::array kHooks = {
    SceneHookRow{HookMoment::before_list, 0, stage_bar_scenario},
    SceneHookRow{HookMoment::before_step, 4, rejoin_scenario},
    SceneHookRow{HookMoment::before_step, kEveryStep, read_press_counter},
    SceneHookRow{HookMoment::after_step, 61, page_click_scenario},
    SceneHookRow{HookMoment::after_step, 65, page_click_scenario},
    SceneHookRow{HookMoment::after_step, 66, deck_ink_scenario},
    SceneHookRow{HookMoment::after_step, kEveryStep, take_courseware_shots},
    SceneHookRow{HookMoment::after_step, 50, import_scenario},
    SceneHookRow{HookMoment::after_step, 1, student_tries_the_insert},
    SceneHookRow{HookMoment::after_step, 3, material_permission_hook},
    SceneHookRow{HookMoment::after_step, 3, minimize_hook},
    SceneHookRow{HookMoment::after_step, 52, paste_sync_hook},
    SceneHookRow{HookMoment::after_step, 66, deck_minimize_hook},
    SceneHookRow{HookMoment::after_step, 2, layout_history_hook},
    SceneHookRow{HookMoment::after_step, 8, layout_front_hook},
    SceneHookRow{HookMoment::after_step, 10, ink_history_hook},
};

}  // namespace

std::span<const SceneHookRow> board_scene_hooks() {
  // The array has static storage, so the span stays valid across the caller's suspensions.
  return kHooks;
}

}  // namespace product::check
