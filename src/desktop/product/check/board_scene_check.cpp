/*
 * Drives the numbered scene steps over the teacher's and the student's rooms. The entry point
 * reads the environment and puts a Loop on the heap, whose body runs the before-list hooks, then
 * the steps in list order, then writes the result lines. One step runs its before hooks, acts on
 * the teacher's room, polls until both sides agree, runs its after hooks and only then writes its
 * line. Hooks and loop share one SceneStep, so a value stored there by one is seen by those that
 * follow.
 */
#include "desktop/product/check/board_scene_check.hpp"

#include <fmt/format.h>

#include <memory>
#include <set>
#include <span>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/product/check/board_scene_hooks.hpp"
#include "desktop/product/check/board_scene_shots.hpp"
#include "desktop/product/check/phase_step.hpp"
#include "desktop/product/check/runner_room_steps.hpp"
#include "desktop/product/check/window_room_step.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;

using check_support::ok;

void write_marked(check_support::Waits& waits, std::string_view line) {
  check_support::write_result(line, waits);
}

// The materials the student's shared replica lists, call pictures left out.
std::uint64_t student_materials(const gui::App& app, const gui::Entity<ClassView>& student) {
  // A set, so that an id listed more than once still counts as one material.
  std::set<base::Uuid> ids;
  for (const auto& o : app.read(app.read(student).live_document).replica.listed_objects())
    if (!o.live) ids.insert(o.id);
  return ids.size();
}

// The list is chosen from env, and step keeps references to both, so the three must be declared in
// this order. A Loop must also stay where it was built: the step of a copy would still refer to
// the first one's env and list.
struct Loop {
  SceneEnvironment env;
  SceneList list;
  SceneStep step;  // refers to the two above

  Loop(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
       check_support::Waits& waits, RoomPair& pair, SceneEnvironment environment)
      : env(std::move(environment)),
        list(choose_scene_list(env)),
        step{app, window, std::move(root), waits, pair, env, list, courseware_shot_dir()} {}

  template <class F>
  auto started(F body) {
    // The bodies passed here are plain lambdas that return a member's task. The coroutine frame
    // holds this and its arguments by itself, so it needs nothing from the lambda after the call.
    return step.app.foreground().spawn(std::move(body));
  }

  gui::Task<void> hooks(HookMoment moment) {
    // Named: a temporary range does not live across a suspension in every compiler.
    const std::span<const SceneHookRow> rows = board_scene_hooks();
    for (const SceneHookRow& row : rows) {
      if (row.moment != moment) continue;
      // After step 61, for example, the rows for 61 and for kEveryStep pass: the page click, then
      // the pictures.
      if (moment != HookMoment::before_list && row.step != kEveryStep && row.step != step.step)
        continue;
      co_await row.run(step);
    }
  }

  // The executor: the step on the teacher's room (the menu opened first for a page step).
  void perform() {
    // Must be read before the step acts, or the new imports would be counted too. The number then
    // stays for the later steps and is handed to the import scenario.
    if (step.step == 50) step.imports = student_materials(step.app, step.pair.student);
    const RoomStepRequest request{step.pair.teacher, step.pair.student, step.page_step,
                                  step.page_step, step.step};
    ok(step_room(step.app, step.window, step.root, request));
  }

  gui::Task<void> converged(std::optional<std::uint64_t> kept) {
    const phase::Phase phase{step.step, list.pptx, step.imports, kept};
    std::string differs;
    // Each try pauses before it compares, so 300 tries wait about 15 seconds in all, plus the time
    // of the comparisons. An empty text means that the sides agree.
    for (int i = 0; i < kSceneConvergeTries; ++i) {
      co_await step.waits.pause(50ms);
      differs = ok(cloud_scene_phase_difference(step.app, step.window, step.root, step.pair.teacher,
                                                step.pair.student, phase));
      if (differs.empty()) co_return;
    }
    // The failure text carries only the step code, so the last difference found is written out
    // first.
    check_support::write_line(
        fmt::format("cloud scene UI phase {}: the sides still differ in {}", step.step, differs));
    fail(scene_not_converged(step.step));
  }

  gui::Task<void> one(std::uint64_t code) {
    step.step = code;
    step.page_step = code == 61 || code == 65;
    co_await started([this] { return hooks(HookMoment::before_step); });
    perform();
    std::optional<std::uint64_t> kept;
    if (code == kSettledStep) {
      // The sequence is read right after step 30 is performed and before the long pause, so the
      // comparison gets a value from before the wait. The other steps pass none.
      kept = ok(scene_sequence(step.app, step.window, step.pair.teacher));
      co_await step.waits.pause(kSettledStepPause);
    }
    co_await started([this, kept] { return converged(kept); });
    co_await started([this] { return hooks(HookMoment::after_step); });
    write_marked(step.waits, scene_step_line(code));
  }

  gui::Task<void> body() {
    step.waits.mark(kBoardSceneBegins);
    if (list.courseware_test) native::set_courseware_check_active();
    co_await started([this] { return hooks(HookMoment::before_list); });
    // Step 50 is the one step that sets this count, so the steps before it, and lists without it,
    // compare with zero.
    step.imports = 0;
    for (const std::uint64_t code : list.steps)
      co_await started([this, code] { return one(code); });
    // Must come after the list: the rejoin hook before step 4, a step found in every list, is what
    // settles rejoin_restored.
    for (const std::string& line : board_result_lines(env, list.pptx, step.rejoin_restored))
      write_marked(step.waits, line);
  }
};

}  // namespace

std::string scene_step_line(std::uint64_t step) {
  return fmt::format("CLOUD_BOARD_UI_STEP_OK {}", step);
}

std::string scene_not_converged(std::uint64_t step) {
  return fmt::format("cloud scene UI phase {} did not converge", step);
}

gui::Task<void> run_board_scene_checks(gui::App& app, gui::AnyWindowHandle window,
                                       gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                       RoomPair& pair) {
  SceneEnvironment env = read_scene_environment();
  if (env.text) return app.foreground().spawn([]() -> gui::Task<void> { co_return; });
  // The lambda below shares ownership of the Loop, while the running coroutine holds only a plain
  // pointer to it. The app, the waits and the pair are kept by reference and must outlive the
  // task.
  auto loop = std::make_shared<Loop>(app, window, std::move(root), waits, pair, std::move(env));
  return app.foreground().spawn([loop] { return loop->body(); });
}

}  // namespace product::check
