/*
 * Adapters that unpack a scene step into the arguments the layout and ink history scenarios take,
 * and hand back the scenario's task unchanged. The layout scenarios also get a callback that
 * switches the room on show, while the ink scenario is given the root itself.
 */
#include "desktop/product/check/history_hooks.hpp"

#include "desktop/layout_check/layout_history.hpp"
#include "desktop/product/check/ink_history_hook.hpp"

namespace product::check {

// Each scenario's task is started where it is made; the loop awaits it as it is.

namespace {

layout_check::ShowRoom shown_in(const gui::Entity<ProductRoot>& root) {
  // The root handle is captured by value because the callback outlives the reference parameter.
  return [root](gui::App& app, const gui::Entity<ClassView>& room) {
    app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.classroom = room;
      cx.notify();
    });
  };
}

}  // namespace

gui::Task<void> layout_history_hook(SceneStep& step) {
  return layout_check::history(step.app, step.window, step.waits, shown_in(step.root),
                               step.pair.teacher, step.pair.student);
}

gui::Task<void> layout_front_hook(SceneStep& step) {
  return layout_check::front(step.app, step.window, step.waits, shown_in(step.root),
                             step.pair.teacher, step.pair.student);
}

gui::Task<void> ink_history_hook(SceneStep& step) {
  return run_ink_history_and_student_ink(step.app, step.window, step.root, step.waits, step.pair);
}

}  // namespace product::check
