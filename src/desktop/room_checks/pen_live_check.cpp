/*
 * Plays the pen scenario in one of two cooperating processes, one as the teacher and one as the
 * student. A loop walks a fixed table of pointer steps: the side a step names acts on its own
 * board, while the other polls its board until the pointer looks right and then leaves a marker
 * file that releases the actor. After that the teacher draws a stroke, cuts it with an eraser
 * gesture held open, and commits only once the student has marked the cut as seen. Both processes
 * go through the same stages, so a stage added for one role needs its counterpart in the other.
 */
#include "desktop/room_checks/pen_live_check.hpp"

#include <fmt/format.h>

#include <cmath>

#include "core/base/json.hpp"
#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::pen_live_check {

namespace {

using namespace std::chrono_literals;
using scene::Tool;
using scene::Vec2;

// Applied to each axis on its own with a strict less-than: for a step at (300, 260) a pointer at
// (300.005, 259.995) passes, and a NaN coordinate fails.
constexpr float kReach = 0.01f;
// The room action that grants the first present student "operation".
constexpr std::uint64_t kGrantOperation = 27;

gui::Entity<scene::Board> board_of(const gui::App& app, const Room& room) {
  return app.read(app.read(room).classroom).board;
}

// A status without a phase reads as 0 and fails just like a wrong phase. Both the actor and the
// observer run this on each poll of a pointer step, so a call that drops halfway is reported as
// that and not as a pointer that never came.
void require_call_up(const gui::App& app, const room::RoomView& view) {
  const auto phase = call_session::unsigned_key(app.read(view.media).status, "phase");
  check_support::require_equal(phase.value_or(0), std::uint64_t{2}, "the pen stopped RTC");
}

// A step that answers nothing but whether it ran.
std::expected<void, std::string> ran(std::expected<bool, std::string> answer) {
  // The bool is dropped on purpose; only the error text travels on to the caller.
  if (!answer) return std::unexpected(answer.error());
  return {};
}

// Board to view coordinates, which the pointer calls below take. With pan (10, 20) and zoom 2 the
// board point (300, 300) becomes (610, 620), so the gestures hit the same board places at whatever
// pan and zoom a window has.
Vec2 view_point(const scene::SceneModel& m, Vec2 board) {
  return {m.pan.x + m.zoom * board.x, m.pan.y + m.zoom * board.y};
}

}  // namespace

// A row's index carries meaning elsewhere: 2 is where the fault point applies, 3 is where the
// teacher grants the board, 0 and 5 take screenshots, and each index names a marker file.
// Inserting or moving a row means changing those numbers too. The table is static because run
// keeps a reference to it across its waits.
const std::vector<PenStep>& pen_steps() {
  static const std::vector<PenStep> steps = {
      {"teacher", Vec2{300, 260}, Tool::Pen},  {"teacher", Vec2{520, 410}, Tool::Pen},
      {"teacher", std::nullopt, Tool::Select}, {"student", Vec2{640, 330}, Tool::Pen},
      {"student", std::nullopt, Tool::Pen},    {"teacher", Vec2{420, 300}, Tool::Eraser},
      {"teacher", std::nullopt, Tool::Pen},    {"student", Vec2{500, 350}, Tool::Select},
      {"student", std::nullopt, Tool::Select},
  };
  return steps;
}

bool pointer_seen(const PenStep& step, std::uint64_t packets,
                  const std::vector<RemotePointer>& pointers) {
  // The packet count plays no part here: a step without a point passes as soon as the list is
  // empty, even if nothing was ever received.
  if (!step.point) return pointers.empty();
  // A second pointer fails the step even when one of the two would match, so a leftover pointer
  // cannot hide behind the right one.
  if (packets == 0 || pointers.size() != 1) return false;
  const RemotePointer& p = pointers.front();
  const std::string_view label =
      std::string_view(step.role) == "teacher" ? kTeacherLabel : kStudentLabel;
  // The flags are compared both ways: a Pen step needs eraser and cursor both false, an Eraser
  // step only eraser true, a Select step only cursor true.
  return p.name == label && p.eraser == (step.tool == Tool::Eraser) &&
         p.cursor == (step.tool == Tool::Select) && std::fabs(p.x - step.point->x) < kReach &&
         std::fabs(p.y - step.point->y) < kReach;
}

std::string pointers_text(const std::vector<RemotePointer>& pointers) {
  std::string out = "[";
  for (const RemotePointer& p : pointers) {
    // The opening bracket is one character, so a longer text means an entry is already there and a
    // comma is due.
    if (out.size() > 1) out += ", ";
    out += fmt::format(
        "RemotePen {{ at: ({}, {}), color: {:#010x}, who: \"{}\", eraser: {}, "
        "arrow: {} }}",
        p.x, p.y, p.color, p.name, p.eraser, p.cursor);
  }
  return out + "]";
}

std::vector<Id> ink_ids(const scene::ObjectList& objects) {
  std::vector<Id> out;
  for (const scene::SceneObject& o : objects)
    if (o.as<scene::InkContent>() != nullptr) out.push_back(o.id);
  return out;
}

bool erase_seen_live(const scene::live::Previews& previews, const scene::ObjectList& objects,
                     const Id& stroke) {
  // Points are summed over the erasers, so a preview that exists but has no points yet does not
  // count as a visible pass.
  std::size_t points = 0;
  for (const auto& eraser : previews.erasers) points += eraser.preview.points.size();
  if (points == 0) return false;
  const std::vector<Id> ink = ink_ids(objects);
  // This is what proves the pass was seen before its commit: once the cut is committed the
  // scenario expects two strokes with new ids, and this comparison can no longer hold.
  return ink.size() == 1 && ink.front() == stroke;
}

bool both_ends(const std::vector<Id>& ink, const Id& stroke) {
  // Both ids must be new. A board that kept the old stroke's id for one of the remaining ends
  // would fail here.
  return ink.size() == 2 && ink[0] != stroke && ink[1] != stroke;
}

std::expected<void, std::string> grant_operation(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room) {
  // Success means only that the action was handed to the room view. Whether the grant arrived
  // shows on the student's side, where probe_pointer_step holds the action back until the
  // participant record allows it.
  return ran(window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    room.update(a, [](room::RoomView& view, room::RoomView::Cx& cx) {
      view.handle_room_action(kGrantOperation, cx);
    });
    return true;
  }));
}

// One poll of the current step, to be called again until it answers true. What must survive
// between polls, above all that the action was already done, is kept in the caller's state.
std::expected<bool, std::string> probe_pointer_step(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room, StepState& state,
                                                    const std::filesystem::path& folder,
                                                    const std::string& role) {
  const PenStep& step = pen_steps().at(static_cast<std::size_t>(state.number));
  return window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    if (state.own && !state.acted) {
      // A record without the member yields null, which is not equal to true, so a missing
      // permission means waiting rather than failing.
      const bool may_write =
          base::json::member_or_null(a.read(room).state.participant, "canWriteBoard") == true;
      // Taking the pointer away needs no permission. With a point and no permission yet, acted
      // stays false and the next poll tries again.
      if (!step.point || may_write) {
        // A pointer that stays behind after the put-down is what step 2 must catch.
        std::optional<Vec2> at = step.point;
        if (!at && state.number == 2 && PELU_FAULT("pen-pointer-stays")) at = Vec2{520, 410};
        room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
          cx.update(cx.read(view.classroom).board, [&](scene::Board& b, scene::Board::Cx& bcx) {
            b.model.set_tool(step.tool);
            bcx.notify();
          });
          view.set_board_marker(at, cx);
        });
        state.acted = true;
      }
    }
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    require_call_up(a, view);
    // The actor never judges its own pointer; its step ends when the observer's marker exists. It
    // returns before the 15 s limit below, so its only time limit is the 20 s one in run, and the
    // observer's more detailed message gets the chance to come first.
    if (state.own) return check_support::file_present(folder / fmt::format("pen-{}", state.number));

    const std::uint64_t packets = view.live.cursors.received;
    const std::vector<RemotePointer> pointers = a.read(board_of(a, room)).previews().pointers;
    const bool seen = pointer_seen(step, packets, pointers);
    // Only the observer gets here, and a true answer ends the polling, so each of the two steps is
    // saved at most once per side. The result of saving is dropped and does not decide the step.
    if (seen && (state.number == 0 || state.number == 5) && check_support::shot_folder())
      (void)check_support::save_shot(
          w, fmt::format("{}-live-{}", state.number == 0 ? "pen" : "eraser", role));
    if (check_support::limit_reached(state.started, a.foreground().now(), 15s))
      check_support::fail(fmt::format("pen step {}: saw {} after {} packets", state.number,
                                      pointers_text(pointers), packets));
    return seen;
  });
}

namespace {

// Every 50 ms, the condition in one update of the window, until it holds; the message 15 s on.
gui::Task<void> wait_until(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                           std::string message,
                           std::function<bool(gui::Window&, gui::App&)> holds) {
  // The message and the condition are moved into the task because it runs on after this call
  // returns. The app and waits are held by reference and must outlive the task.
  return app.foreground().spawn([&app, &waits, window, message = std::move(message),
                                 holds = std::move(holds)]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      co_await waits.pause(50ms);
      // The condition is tested before the limit, so one that holds on the very last poll still
      // counts.
      if (step_answer(window_step<bool>(app, window, holds))) co_return;
      if (check_support::limit_reached(start, app.foreground().now(), 15s))
        check_support::fail(message);
    }
  });
}

// Draws the window, then whether the ink is as `judge` wants and the board's revision settled.
std::function<bool(gui::Window&, gui::App&)> ink_settled(
    Room room, std::function<bool(const std::vector<Id>&)> judge) {
  return [room = std::move(room), judge = std::move(judge)](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    // The ink is judged first; the revision is asked for only once the ink fits.
    if (!judge(ink_ids(a.read(board_of(a, room)).model.doc.objects))) return false;
    return check_support::thrown_again(
        room.update(a, [](room::RoomView& view, room::RoomView::Cx& cx) {
          return check_support::caught([&] { return view.board_revision_settled(cx); });
        }));
  };
}

template <class F>
void on_board(gui::App& app, gui::AnyWindowHandle window, const Room& room, F body) {
  // The body runs inside a single window step and a single board update, so a whole gesture is
  // applied with no poll in between.
  step_answer(window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    board_of(a, room).update(a, [&](scene::Board& b, scene::Board::Cx& cx) { body(b, cx); });
    return true;
  }));
}

void draw_stroke_to_erase(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  on_board(app, window, room, [](scene::Board& b, scene::Board::Cx& cx) {
    scene::SceneModel& m = b.model;
    m.set_tool(Tool::Pen);
    const Vec2 start = view_point(m, {300, 300});
    m.pointer_down(start.x, start.y);
    // Thirty moves of 10 units take the stroke from (300, 300) to (600, 300). The eraser later
    // crosses it at x = 450, the middle, which leaves ink on both sides of the cut.
    for (int i = 1; i <= 30; ++i) {
      const Vec2 p = view_point(m, {300.0f + 10.0f * static_cast<float>(i), 300});
      m.pointer_move(p.x, p.y);
    }
    b.finish_gesture(cx);
  });
}

void cut_with_eraser(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  on_board(app, window, room, [](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(Tool::Eraser);
    const Vec2 start = view_point(b.model, {450, 250});
    b.pointer_down(start.x, start.y, std::nullopt, cx);
    // Ten moves of 10 units lead straight down from (450, 250) to (450, 350) and meet the stroke's
    // y = 300 at k = 5. The gesture is left open on return, and commit_erase ends it.
    for (int k = 1; k <= 10; ++k) {
      const Vec2 p = view_point(b.model, {450, 250.0f + 10.0f * static_cast<float>(k)});
      b.pointer_move(p.x, p.y, true, cx);
    }
    // An erase the student can see only once it is committed is what the check must catch.
    if (PELU_FAULT("pen-erase-commits-at-once")) b.finish_gesture(cx);
  });
}

void commit_erase(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  on_board(app, window, room, [](scene::Board& b, scene::Board::Cx& cx) { b.finish_gesture(cx); });
}

}  // namespace

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn([&app, &waits, window, room = std::move(room),
                                 role = std::move(role)]() -> gui::Task<void> {
    const bool teacher = role == "teacher";
    const std::filesystem::path folder = check_support::barrier_folder();
    const check_support::BarrierPoint rendezvous_at{50ms, 15s, ""};
    const auto& steps = pen_steps();
    for (std::size_t n = 0; n < steps.size(); ++n) {
      StepState state;
      state.number = static_cast<int>(n);
      state.own = role == steps[n].role;
      // Step 3 is the first one in which the student acts. The student holds its pointer back
      // until this grant reaches it, so the teacher must send it before starting to observe.
      if (teacher && n == 3) step_answer(grant_operation(app, window, room));
      // Taken after the grant, so the time the grant takes does not count against the step.
      state.started = app.foreground().now();
      for (;;) {
        co_await waits.pause(50ms);
        if (step_answer(probe_pointer_step(app, window, room, state, folder, role))) break;
        if (check_support::limit_reached(state.started, app.foreground().now(), 20s))
          check_support::fail(fmt::format("pen step {} peer barrier", n));
      }
      // The step number in the name keeps a marker of an earlier step from releasing the actor of
      // a later one.
      if (!state.own) check_support::write_marker(folder / fmt::format("pen-{}", n), "ok");
      check_support::write_line(fmt::format("PEN_LIVE_STEP_OK {}", n),
                                check_support::Stream::standard_output);
    }

    if (teacher) draw_stroke_to_erase(app, window, room);
    co_await wait_until(
        app, waits, window, "the stroke to erase did not reach both sides",
        ink_settled(room, [](const std::vector<Id>& ink) { return ink.size() == 1; }));
    // This is a separate window step from the wait before it, so the ink is read afresh and an
    // empty list is still handled. Both roles need the id, because the later judgements compare
    // against it.
    const Id stroke = step_answer(window_step<Id>(app, window, [&](gui::Window&, gui::App& a) {
      const std::vector<Id> ink = ink_ids(a.read(board_of(a, room)).model.doc.objects);
      if (ink.empty()) check_support::fail(std::string(check_support::kNoneUnwrapped));
      return ink.front();
    }));
    auto drawn = rendezvous_at;
    drawn.message = "peer did not reach erase-drawn";
    // The teacher must not cut before the student has noted the stroke's id; otherwise the student
    // could take the id of a remaining end for the original stroke.
    co_await check_support::rendezvous(app, waits, folder, "erase-drawn", role, drawn);

    if (teacher) {
      cut_with_eraser(app, window, room);
      const gui::TimePoint start = app.foreground().now();
      // The eraser gesture stays open throughout this loop. Committing before the marker exists
      // would take away the state the student is waiting to see.
      while (!check_support::file_present(folder / "erase-seen")) {
        step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
          check_support::force_frame(w, a);
          return true;
        }));
        co_await waits.pause(50ms);
        if (check_support::limit_reached(start, app.foreground().now(), 15s))
          check_support::fail("the student never saw the eraser cut");
      }
      commit_erase(app, window, room);
    } else {
      co_await wait_until(app, waits, window,
                          "the teacher's eraser did not cut the stroke for the student's eye",
                          [room, stroke](gui::Window& w, gui::App& a) {
                            check_support::force_frame(w, a);
                            const scene::Board& b = a.read(board_of(a, room));
                            return erase_seen_live(b.previews(), b.model.doc.objects, stroke);
                          });
      check_support::write_marker(folder / "erase-seen", "ok");
    }

    co_await wait_until(
        app, waits, window, "the erase did not leave both ends on both sides",
        ink_settled(room, [stroke](const std::vector<Id>& ink) { return both_ends(ink, stroke); }));
    auto done = rendezvous_at;
    done.message = "peer did not reach erase-done";
    co_await check_support::rendezvous(app, waits, folder, "erase-done", role, done);
    // Printed after the last rendezvous, so it also says that the peer got through the erase.
    check_support::write_line(kPenLiveLine, check_support::Stream::standard_output);
  });
}

}  // namespace room_checks::pen_live_check
