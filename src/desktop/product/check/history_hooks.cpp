#include "desktop/product/check/history_hooks.hpp"

#include "desktop/layout_check/layout_history.hpp"
#include "desktop/product/check/ink_history_hook.hpp"

namespace product::check {

// The loop starts a hook itself: each is a coroutine of its own that awaits the scenario's
// already started task, never that task handed back to be started again.

gui::Task<void> layout_history_hook(SceneStep& step) {
  co_await layout_check::history(step.app, step.window, step.waits, step.pair.teacher,
                                 step.pair.student);
}

gui::Task<void> layout_front_hook(SceneStep& step) {
  co_await layout_check::front(step.app, step.window, step.waits, step.pair.teacher,
                               step.pair.student);
}

gui::Task<void> ink_history_hook(SceneStep& step) {
  co_await run_ink_history_and_student_ink(step.app, step.window, step.root, step.waits, step.pair);
}

}  // namespace product::check
