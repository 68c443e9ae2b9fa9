/*
 * Checks that working on a material window brings it to the front for both sides, and that a
 * student's press does not, with one process as the teacher and one as the student. Both wait
 * until two windows are loaded and remember them by their starting order. They then walk a fixed
 * table of steps in which one side acts and both judge which window comes last in the board's
 * object list. Marker files for each step and role hold both back until the peer has confirmed the
 * same result.
 */
#include "desktop/room_checks/raise_check.hpp"

#include <fmt/format.h>

#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::raise_check {

namespace {

using namespace std::chrono_literals;

// The student's press must change nothing, so the expected order already holds when the step
// begins. Without this delay the step would pass before a wrong change had time to show.
constexpr auto kStudentHold = 1500ms;
// The title-bar press of a material window (a move, not a resize).
constexpr std::uint32_t kTitleMove = 0;

gui::Entity<scene::Board> board_of(const gui::App& app, const Room& room) {
  return app.read(app.read(room).classroom).board;
}

// One sample taken in a single window step, so the window order and the material counts belong to
// the same moment.
struct Poll {
  std::vector<Id> windows;
  std::size_t listed = 0;
  std::size_t loaded = 0;
};

// A forced frame, then the board's windows and the class's material counts.
std::expected<Poll, std::string> poll(gui::App& app, gui::AnyWindowHandle window,
                                      const Room& room) {
  return window_step<Poll>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    Poll p;
    p.windows = material_ids(a.read(board_of(a, room)).model.doc.objects);
    std::tie(p.listed, p.loaded) =
        cloud_scene_checks::material_content_counts(a.read(a.read(room).live_document));
    return p;
  });
}

std::expected<bool, std::string> perform_step(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room, const RaiseStep& step,
                                              const Id& target) {
  return window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    const scene::Board& read = a.read(board_of(a, room));
    const scene::SceneObject* object = read.model.doc.get(target);
    if (!object) check_support::fail(std::string(check_support::kNoneUnwrapped));
    // Copied by value, because the updates below may change or move the object the pointer refers
    // to.
    const scene::Rect f = object->frame;
    if (step.action == Action::Press) {
      // The point lies 20 units inside the right edge for the upper window and the left edge for
      // the lower one, at half height. A lower window at (100, 100) sized 400 by 300 is pressed at
      // (120, 250).
      const float x = step.upper_target ? f.position.x + f.size.x - 20 : f.position.x + 20;
      const scene::Vec2 at{x, f.position.y + 0.5f * f.size.y};
      board_of(a, room).update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
        cloud_scene_checks::board_click(b, at, cx);
      });
      return true;
    }
    const bool move = step.action == Action::MoveByTitle;
    // Both drags start 6 units below the top edge: the move 40 units in from the left, the nudge
    // 40 units in from the right.
    const scene::Vec2 start{move ? f.position.x + 40 : f.position.x + f.size.x - 40,
                            f.position.y + 6};
    // In board units. A window 400 wide is moved by 240, and at zoom 0.5 that is 120 in view
    // coordinates.
    const float distance = move ? 0.6f * f.size.x : 30.0f;
    const scene::SceneModel& m = read.model;
    // View coordinates, relative to the board's own corner. The press below adds the board's
    // origin to them, while the pointer move takes them as they are.
    const float vx = start.x * m.zoom + m.pan.x, vy = start.y * m.zoom + m.pan.y;
    const gui::Point origin = read.bounds.origin;
    const float zoom = m.zoom;
    const auto classroom = a.read(room).classroom;
    classroom.update(a, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& cx) {
      v.press_material(target, gui::Point{origin.x + vx, origin.y + vy}, kTitleMove, w, cx);
    });
    // The press has to come first, since this move continues the gesture it began. Only the
    // horizontal position changes, and the distance is scaled by the zoom to match the view
    // coordinates.
    board_of(a, room).update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
      b.model.pointer_move(vx + distance * zoom, vy);
      b.finish_gesture(cx);
    });
    return true;
  });
}

}  // namespace

// Whatever is neither ink nor text counts as a material window, so a new kind of content would be
// included without a change here. The list order is kept, and front_seen relies on it.
std::vector<Id> material_ids(const scene::ObjectList& objects) {
  std::vector<Id> out;
  for (const scene::SceneObject& o : objects)
    if (!o.as<scene::InkContent>() && !o.as<scene::TextContent>()) out.push_back(o.id);
  return out;
}

bool two_windows_ready(std::size_t listed, std::size_t loaded, const std::vector<Id>& windows) {
  // Exactly two: a third window keeps this false until the wait runs out. The check on the window
  // list itself is what makes reading its first two entries in run valid.
  return listed == 2 && loaded == 2 && windows.size() == 2;
}

bool front_seen(const std::vector<Id>& windows, const Id& expected,
                std::chrono::nanoseconds since_step, std::chrono::nanoseconds hold) {
  // The last entry is the one in front. The comparison with the hold is strict, so even a hold of
  // zero needs some time to have passed since the step began.
  return !windows.empty() && windows.back() == expected && since_step > hold;
}

// Each row builds on the order the previous one left: the upper window starts in front, the second
// step puts the lower one there, the third brings the upper back, and the student's press on the
// lower one must then leave the upper in front.
const std::vector<RaiseStep>& raise_steps() {
  static const std::vector<RaiseStep> steps = {
      {"move-upper", true, true, true, Action::MoveByTitle},
      {"press-lower", false, true, false, Action::Press},
      {"drag-upper", true, true, true, Action::NudgeByTitle},
      {"student-presses", false, false, true, Action::Press},
  };
  return steps;
}

std::string ids_text(const std::vector<Id>& ids) {
  std::string out = "[";
  for (const Id& id : ids) {
    if (out.size() > 1) out += ", ";
    out += id.to_string();
  }
  return out + "]";
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn(
      [&app, &waits, window, room = std::move(room), role = std::move(role)]() -> gui::Task<void> {
        const bool teacher = role == "teacher";
        const std::filesystem::path folder = check_support::barrier_folder();
        const gui::TimePoint start = app.foreground().now();
        std::vector<Id> windows;
        for (;;) {
          co_await waits.pause(100ms);
          const Poll p = step_answer(poll(app, window, room));
          windows = p.windows;
          if (two_windows_ready(p.listed, p.loaded, p.windows)) break;
          if (check_support::limit_reached(start, app.foreground().now(), 40s))
            check_support::fail(
                fmt::format("two windows did not reach the {}: {}", role, ids_text(windows)));
        }
        // These names are fixed by the order at the start and do not follow later changes: after
        // press-lower the window called lower is the one in front.
        const Id lower = windows[0], upper = windows[1];

        for (const RaiseStep& step : raise_steps()) {
          // Only one side acts in a step, but both go on to judge the result on their own board.
          if (step.by_teacher == teacher)
            step_answer(perform_step(app, window, room, step, step.upper_target ? upper : lower));
          const Id expected = step.upper_in_front ? upper : lower;
          const auto hold = step.by_teacher ? std::chrono::nanoseconds{0}
                                            : std::chrono::nanoseconds{kStudentHold};
          // Each side starts its clock here for itself, after its own action if it had one, so the
          // hold and the 15 s limit are not measured from a shared moment.
          const gui::TimePoint step_time = app.foreground().now();
          for (;;) {
            co_await waits.pause(100ms);
            windows = step_answer(poll(app, window, room)).windows;
            const gui::TimePoint now = app.foreground().now();
            if (front_seen(windows, expected, now - step_time, hold)) break;
            if (check_support::limit_reached(step_time, now, 15s))
              check_support::fail(fmt::format("{}: {} has {}, {} on top expected", step.name, role,
                                              ids_text(windows), expected.to_string()));
          }
          // Written only after this side's own judgement has passed, so a marker vouches for the
          // order its writer saw.
          check_support::write_marker(folder / fmt::format("raise-{}-{}", step.name, role), "ok");
          const gui::TimePoint barrier_time = app.foreground().now();
          for (;;) {
            // Both roles look for both files. A side's own marker is already there, so in effect
            // it waits for its peer, and the loop needs no case for each role.
            const bool teacher_done =
                check_support::file_present(folder / fmt::format("raise-{}-teacher", step.name));
            if (teacher_done &&
                check_support::file_present(folder / fmt::format("raise-{}-student", step.name)))
              break;
            // Polling goes on while waiting, so the window keeps drawing. The sample is thrown
            // away, but an error in the step still ends the check.
            co_await waits.pause(100ms);
            (void)step_answer(poll(app, window, room));
            if (check_support::limit_reached(barrier_time, app.foreground().now(), 20s))
              check_support::fail(fmt::format("{}: peer barrier", step.name));
          }
          check_support::write_line(fmt::format("RAISE_STEP_OK {}", step.name),
                                    check_support::Stream::standard_output);
        }
        check_support::write_line(kRaiseLine, check_support::Stream::standard_output);
      });
}

}  // namespace room_checks::raise_check
