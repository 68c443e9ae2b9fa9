/*
 * Runs the shared board scenarios as steps of the board scene, one foreground task per hook. A
 * body may first decide from the step's environment or list whether it applies, then it awaits a
 * scenario over the step's window, root, room pair and waits. A hook that does not apply still
 * returns a task, which just finishes. The step is held by reference throughout, so it must
 * outlive the returned task.
 */
#include "desktop/product/check/shared_board_hooks.hpp"

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/product/check/minimize_scenario.hpp"
#include "desktop/product/check/paste_sync.hpp"
#include "desktop/room_checks/material_permission_check.hpp"

namespace product::check {

namespace {

// The product window shows `room`; the rooms act whichever is shown.
void show_room(SceneStep& step, const gui::Entity<ClassView>& room) {
  const auto done = step.app.update_window(step.window, [&](gui::Window& w, gui::App& a) {
    step.root.update(a, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.classroom = room;
      cx.notify();
    });
    // Drawn after the root's update has ended, so this frame already holds the new classroom.
    w.draw(a);
  });
  if (!done) check_support::fail(done.error());
}

}  // namespace

// The bodies are lazy; each hook hands the loop its body already started, as the loop awaits it.
static gui::Task<void> material_permission_hook_body(SceneStep& step) {
  if (step.env.web) co_return;
  show_room(step, step.pair.student);
  const gui::Entity<ProductRoot> root = step.root;
  // The callback is handed the open window and app, so it swaps the classroom directly and forces
  // a frame; show_room would enter the window's update a second time.
  co_await room_checks::material_permission_check::scenario(
      step.app, step.window, step.pair.teacher, step.pair.student, step.waits,
      [root](const gui::Entity<ClassView>& room, gui::Window& w, gui::App& a) {
        root.update(a, [&](ProductRoot& r, ProductRoot::Cx& cx) {
          r.classroom = room;
          cx.notify();
        });
        check_support::force_frame(w, a);
      });
  // Reached only when the scenario ends normally; the step after it then finds the teacher's room
  // on screen.
  show_room(step, step.pair.teacher);
}

static gui::Task<void> minimize_hook_body(SceneStep& step) {
  if (step.env.web) co_return;
  co_await minimize::run(step.app, step.window, step.root, step.pair, step.waits);
}

static gui::Task<void> deck_minimize_hook_body(SceneStep& step) {
  if (!step.list.pptx) co_return;
  co_await minimize::run(step.app, step.window, step.root, step.pair, step.waits);
}

static gui::Task<void> paste_sync_hook_body(SceneStep& step) {
  co_await paste_sync::run(step.app, step.window, step.root, step.pair, step.waits);
}

gui::Task<void> material_permission_hook(SceneStep& step) {
  return step.app.foreground().spawn([&step] { return material_permission_hook_body(step); });
}

gui::Task<void> minimize_hook(SceneStep& step) {
  return step.app.foreground().spawn([&step] { return minimize_hook_body(step); });
}

gui::Task<void> deck_minimize_hook(SceneStep& step) {
  return step.app.foreground().spawn([&step] { return deck_minimize_hook_body(step); });
}

gui::Task<void> paste_sync_hook(SceneStep& step) {
  return step.app.foreground().spawn([&step] { return paste_sync_hook_body(step); });
}

}  // namespace product::check
