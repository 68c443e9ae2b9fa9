/*
 * Plays one side of a class end, teacher or student, as a small state machine polled until it
 * finishes or the time limit passes. Each turn looks at the product root as it stands, moves the
 * plan on when its condition holds, and otherwise leaves the phase for the next turn. Phases run
 * from signing in to the end in order, except that an entry which brings no class falls back to
 * opening. The plan is shared by the closures of the run, so the timeout text names the phase
 * actually reached.
 */
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/control/dev_login.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/product/class_end_check/class_end_check.hpp"
#include "desktop/product/lesson_row.hpp"

namespace product::class_end_check {

namespace {

using namespace std::chrono_literals;
using base::json::Json;
using Cx = ProductRoot::Cx;

constexpr auto kLimit = 120s;
constexpr auto kTick = 50ms;
// 20 turns of 50 ms make about one second; turns on which the root is busy are not counted.
constexpr int kRetryTurns = 20;
constexpr const char* kStudentEntry = "family-course-enter";

enum class Phase { SigningIn, Opening, Entering, InClass, Ended };

struct Plan {
  bool teacher = false;
  std::string course;
  std::string lesson;
  Phase phase = Phase::SigningIn;
  bool sign_in_asked = false;
  bool entry_seen = false;  // the student's "进入课堂" before the end
  // Turns spent in Entering without a class view.
  int refused_turns = 0;
};

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The pointer goes into the root's own account data, so it holds only until that data is replaced;
// it is looked up afresh each turn and not kept in the plan.
const control::Lesson* listed_lesson(const ProductRoot& root, const std::string& id) {
  if (!root.data) return nullptr;
  for (const control::Lesson& lesson : root.data->lessons)
    if (lesson.id == id) return &lesson;
  return nullptr;
}

// Role and status must match on the same participant: a student who is not present beside a
// present teacher does not count.
bool student_present(const ClassView& view) {
  const Json& participants =
      base::json::member_or_null(view.state.document_value(), "participants");
  if (!participants.is_array()) return false;
  for (const Json& p : participants)
    if (base::json::member_or_null(p, "role") == "student" &&
        base::json::member_or_null(p, "status") == "present")
      return true;
  return false;
}

void sign_in(Plan& plan, ProductRoot& root, Cx& cx) {
  // Set before the task starts, so later turns that are still not signed in do not ask a second
  // time.
  plan.sign_in_asked = true;
  // The client and identity are copied into the work, which therefore does not reach back into the
  // root or the plan. The caller has already checked that the client exists.
  root.run_task(
      "正在登录…",
      [client = *root.client, identity = std::string(plan.teacher ? "teacher" : "student")] {
        // The login must succeed before the account data is loaded; either error becomes the
        // task's result.
        if (auto in = control::dev_login(client, identity); !in)
          return ProductTaskResult(std::unexpected(in.error()));
        auto data = control::load_account_data(client, std::nullopt);
        if (!data) return ProductTaskResult(std::unexpected(data.error()));
        return ProductTaskResult(AccountLoaded{std::move(*data)});
      },
      cx);
}

// One turn of the check; true once its side is done.
bool step(Plan& plan, gui::Window& window, ProductRoot& root, Cx& cx) {
  // A running task holds the machine still, so no phase starts another on top of it.
  if (root.busy) return false;
  // Only an error while signing in ends the check at once. Later ones, such as a refused entry,
  // are left to the retry or the time limit.
  if (root.status_is_error && plan.phase == Phase::SigningIn)
    check_support::fail("class end: " + root.status);
  // Null while the root holds no class; the phases below read that as not yet entered or already
  // left.
  const ClassView* view = root.classroom ? &cx.read(*root.classroom) : nullptr;
  switch (plan.phase) {
    case Phase::SigningIn:
      if (!root.client) return false;
      if (!plan.sign_in_asked) sign_in(plan, root, cx);
      if (root.signed_in()) {
        if (plan.teacher)
          root.open_course(plan.course, cx);
        else
          root.open_family_course(plan.course, cx);
        plan.phase = Phase::Opening;
      }
      return false;
    case Phase::Opening: {
      const control::Lesson* lesson = listed_lesson(root, plan.lesson);
      if (!lesson) return false;
      if (!plan.teacher) {
        // The student's entry must have been on screen once, otherwise its absence at the end
        // would prove nothing.
        plan.entry_seen = window.element_bounds(gui::ElementId(kStudentEntry)).has_value();
        if (!plan.entry_seen) return false;
      }
      root.enter_lesson(*lesson, plan.teacher, false, cx);
      plan.phase = Phase::Entering;
      return false;
    }
    case Phase::Entering:
      // A student may come before the teacher has opened the class: it asks again a second on.
      if (!view && ++plan.refused_turns >= kRetryTurns) {
        // Counting starts anew, so the next attempt gets its full number of turns as well.
        plan.refused_turns = 0;
        plan.phase = Phase::Opening;
      }
      // A view that exists but has not joined is waited for and does not count towards a retry.
      if (!view || !view->state.joined) return false;
      plan.phase = Phase::InClass;
      return false;
    case Phase::InClass:
      if (plan.teacher) {
        // Ending the class before the student is present would leave the other process no running
        // class to see end.
        if (!view || !student_present(*view)) return false;
        cx.update(*root.classroom, [](ClassView& v, ClassView::Cx& c) { v.end_class(c); });
        plan.phase = Phase::Ended;
        return false;
      }
      // A missing view passes as over too: the root has then already dropped the class, and there
      // is nothing left to leave.
      if (view && !view->state.is_ended()) return false;
      // The class is over: the student goes back to its pages, as one does.
      if (view) cx.update(*root.classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
      plan.phase = Phase::Ended;
      return false;
    case Phase::Ended: {
      // The root may drop the class before this turn comes, so no view is as good as an ended one.
      if (plan.teacher) return view == nullptr || view->state.is_ended();
      // The student's own course page, refreshed by itself: the lesson held or no longer listed
      // as coming, its entry gone.
      const control::Lesson* lesson = listed_lesson(root, plan.lesson);
      // Both must hold: the lesson is gone from the list or held, and the button is no longer laid
      // out in the window.
      return (!lesson || schedule::lesson_held(*lesson)) &&
             !window.element_bounds(gui::ElementId(kStudentEntry)).has_value();
    }
  }
  return false;
}

}  // namespace

void run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root) {
  auto plan = std::make_shared<Plan>();
  // Any other role, an unset one included, plays the student.
  plan->teacher = env("WEXA_CLASS_END_ROLE") == "teacher";
  plan->course = env("WEXA_CLASS_END_COURSE");
  plan->lesson = env("WEXA_CLASS_END_LESSON");
  check_support::start_check(
      app, check_support::end_process(),
      [&app, window, root, plan](check_support::Waits& waits) -> gui::Task<void> {
        if (plan->course.empty() || plan->lesson.empty())
          check_support::fail("class end: WEXA_CLASS_END_COURSE and WEXA_CLASS_END_LESSON needed");
        // The phase is printed as its number, counted from 0: "phase 3" means the class was
        // entered but its end never came about.
        check_support::StepLoop loop{kLimit, kTick, [plan] {
                                       return "class end: timeout in phase " +
                                              std::to_string(static_cast<int>(plan->phase));
                                     }};
        gui::Task<void> steps = check_support::run_steps(
            app, window, waits, std::move(loop), [root, plan](gui::Window& w, gui::App& a) {
              return check_support::thrown_again(a.update(root, [&](ProductRoot& r, Cx& cx) {
                return check_support::caught([&] { return step(*plan, w, r, cx); });
              }));
            });
        co_await steps;
        // Reached only after the steps have finished, so the success line is not written for a
        // check that failed or timed out.
        check_support::write_result(plan->teacher ? "CLASS_END_TEACHER_OK ended=true"
                                                  : "CLASS_END_STUDENT_OK ended=true "
                                                    "entry_closed=true",
                                    waits);
      });
}

}  // namespace product::class_end_check
