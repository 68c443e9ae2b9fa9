/*
 * Drives the teacher's and the student's process through one script in step: a stage changes the
 * board in one or both processes, polls the local board until it shows the expected state, then
 * meets the peer at a barrier before the next stage begins. run holds that order; the probes it
 * polls enter the window through in_update and hand back a value or an error text, and small
 * predicates judge what was read. Stroke counts carry over from stage to stage, from 2 to 4 to 5
 * to 0, so a stage can't be moved or dropped on its own.
 */
#include "desktop/product/check/ink_pdf_check.hpp"

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <utility>

#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/ink_live_check.hpp"
#include "desktop/product/check/live_probes.hpp"
#include "desktop/scene/board.hpp"

namespace product::check::ink_pdf_check {

namespace {

using namespace std::chrono_literals;
using room_checks::step_answer;

constexpr gui::Duration kPoll = 50ms;
constexpr std::chrono::seconds kPreviewLimit{10};
constexpr std::chrono::seconds kSettleLimit{15};
constexpr std::chrono::seconds kPeerLimit{10};
constexpr std::uint64_t kPageForward = 0;
constexpr std::uint64_t kPageBack = 1;
constexpr std::uint64_t kDragPdf = 2;
constexpr std::uint64_t kDeletePdf = 3;
// The test stroke's tenth point: pen down and one move leave a stroke in progress.
constexpr std::uint64_t kOpenStrokeMove = 10;

// The counts build on each other: 4 strokes are on the page when the loop starts, the student's
// kept stroke makes 5, the deletion takes them all, and the stroke cancelled by the withdrawal
// leaves 0. The name also picks the teacher's action and names the step's barrier, so renaming
// "moved" or "deleted" here alone would make the teacher withdraw the board instead.
constexpr std::array<PdfStep, 3> kSteps = {{{"moved", 5}, {"deleted", 0}, {"revoked", 0}}};

std::uint64_t preview_count(const ClassView& view, const gui::App& a) {
  return a.read(a.read(view.classroom).board).previews().strokes.size();
}

bool settled(const Room& room, gui::App& a) {
  return a.update(room,
                  [](ClassView& v, ClassView::Cx& cx) { return v.board_revision_settled(cx); });
}

struct Done {};

std::expected<void, std::string> as_void(std::expected<Done, std::string> done) {
  if (!done) return std::unexpected(done.error());
  return {};
}

gui::Task<void> meet(gui::App& app, check_support::Waits& waits,
                     const std::filesystem::path& folder, std::string step, const std::string& own,
                     std::string failure) {
  return check_support::rendezvous(
      app, waits, folder, std::move(step), own,
      check_support::BarrierPoint{kPoll, kPeerLimit, std::move(failure)}, "ready");
}

// Polls `condition` every 50 ms until it holds; fails with `failure` once `limit` has passed.
template <class F>
gui::Task<void> poll_until(gui::App& app, check_support::Waits& waits, std::chrono::seconds limit,
                           std::string failure, F condition) {
  // The closure owns the condition and the failure text but only refers to app and waits, which
  // must outlive the task. Conditions that capture run's locals by reference stay valid because
  // run awaits each poll before moving on.
  return app.foreground().spawn([&app, &waits, limit, failure = std::move(failure),
                                 condition = std::move(condition)]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      // Pausing before the first look gives the change 50 ms to arrive; testing the condition
      // before the limit lets a state reached during the last pause still count. A limit of 10 s
      // allows about 200 looks.
      co_await waits.pause(kPoll);
      if (condition()) co_return;
      if (check_support::limit_reached(start, app.foreground().now(), limit))
        check_support::fail(failure);
    }
  });
}

}  // namespace

std::span<const PdfStep> pdf_steps() {
  return kSteps;
}

TeacherAction teacher_action_of(std::string_view name) {
  if (name == "moved") return TeacherAction::move_pdf;
  if (name == "deleted") return TeacherAction::delete_pdf;
  return TeacherAction::revoke_board;
}

bool starts_with_both_strokes(const InkSummary& s) {
  return !s.stroke_in_progress && s.strokes == 2 && s.on_board == 2;
}

bool strokes_back(const InkSummary& s) {
  return !s.stroke_in_progress && s.strokes == 4 && s.on_board == 4;
}

// Counts alone could pass too early: before the "revoked" step the board already has 0 strokes, so
// it is the open stroke in the student's process and the preview in the teacher's that hold the
// answer false until the cancellation arrives.
bool board_converged(const InkSummary& s, std::uint64_t previews, std::uint64_t expected) {
  return !s.stroke_in_progress && s.strokes == expected && s.on_board == expected && previews == 0;
}

// Not the opposite of can_write_board: a record without the key makes both false, so an absent
// grant can't pass for a withdrawal.
bool board_withdrawn(const base::json::Json& participant) {
  const base::json::Json* value = base::json::member(participant, "canWriteBoard");
  return value && value->is_boolean() && !value->get<bool>();
}

std::expected<InkSummary, std::string> page_summary(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room) {
  return in_update<InkSummary>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return room::ink_live::pdf_page_ink_summary(a.read(room), a);
  });
}

std::expected<void, std::string> start_stroke(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room) {
  return as_void(in_update<Done>(app, window, [&](gui::Window& w, gui::App& a) {
    room.update(a, [](ClassView& v, ClassView::Cx& cx) {
      // Step 0 puts the pen down and step 10 adds one move; no step above 50 follows, so the
      // stroke stays open for a later page turn or teacher action to end.
      v.draw_test_stroke(0, cx);
      v.draw_test_stroke(kOpenStrokeMove, cx);
    });
    check_support::force_frame(w, a);
    return Done{};
  }));
}

std::expected<bool, std::string> strokes_restored(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return strokes_back(room::ink_live::pdf_page_ink_summary(a.read(room), a)) && settled(room, a);
  });
}

std::expected<bool, std::string> student_preview_shown(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return preview_count(a.read(room), a) != 0;
  });
}

std::expected<void, std::string> teacher_action(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room, std::string_view name) {
  const TeacherAction action = teacher_action_of(name);
  return as_void(in_update<Done>(app, window, [&](gui::Window& w, gui::App& a) {
    room.update(a, [action](ClassView& v, ClassView::Cx& cx) {
      switch (action) {
        case TeacherAction::move_pdf:
          v.drive_pdf_test(kDragPdf, cx);
          break;
        case TeacherAction::delete_pdf:
          v.drive_pdf_test(kDeletePdf, cx);
          break;
        case TeacherAction::revoke_board:
          v.set_board_permission_of_first_present_student(false, cx);
          break;
      }
    });
    check_support::force_frame(w, a);
    return Done{};
  }));
}

std::expected<bool, std::string> converged_after(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room, const PdfStep& step,
                                                 bool teacher) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const ClassView& view = a.read(room);
    const InkSummary s = room::ink_live::pdf_page_ink_summary(view, a);
    if (!board_converged(s, preview_count(view, a), step.expected) || !settled(room, a))
      return false;
    if (teacher_action_of(step.name) != TeacherAction::revoke_board || teacher) return true;
    // Only the student's process waits for this, since the withdrawal shows in the student's own
    // record. The room is read afresh because settled has updated it since "view" was taken.
    return board_withdrawn(a.read(room).state.participant);
  });
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, bool teacher) {
  return app.foreground().spawn([&app, &waits, window, room = std::move(room),
                                 teacher]() -> gui::Task<void> {
    const std::filesystem::path folder = check_support::barrier_folder();
    const std::string own = teacher ? "teacher" : "student";

    // Checked once, without polling: exactly two strokes and no open pen must already be here, or
    // the counts of 4 and 5 further on could not come out.
    if (!starts_with_both_strokes(step_answer(page_summary(app, window, room))))
      check_support::fail("assertion failed: !active && total == 2 && visible == 2");
    co_await meet(app, waits, folder, "initial", own, "peer did not finish initial ink handoff");

    step_answer(start_stroke(app, window, room));
    co_await poll_until(app, waits, kPreviewLimit, "attached live PDF preview missing", [&] {
      return step_answer(ink_live_check::ink_counters(app, window, room)).preview != 0;
    });
    // Both sides must have seen the other's preview before the teacher turns the page; otherwise
    // the turn could end a stroke the peer never saw in progress.
    co_await meet(app, waits, folder, "drawing", own, "peer did not start PDF ink");

    // Only the teacher turns the page, but both processes poll: the 2 earlier strokes plus the 2
    // just closed must be counted as 4 with none shown.
    if (teacher)
      step_answer(as_void(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
        room.update(a, [](ClassView& v, ClassView::Cx& cx) { v.drive_pdf_test(kPageForward, cx); });
        return Done{};
      })));
    co_await poll_until(app, waits, kSettleLimit, "page turn did not close/hide original-page ink",
                        [&] { return step_answer(page_turn_ink_handed_over(app, window, room)); });
    co_await meet(app, waits, folder, "hidden", own, "peer did not hide old-page ink");

    if (teacher)
      step_answer(as_void(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
        room.update(a, [](ClassView& v, ClassView::Cx& cx) { v.drive_pdf_test(kPageBack, cx); });
        return Done{};
      })));
    co_await poll_until(app, waits, kSettleLimit, "original-page strokes did not restore",
                        [&] { return step_answer(strokes_restored(app, window, room)); });
    co_await meet(app, waits, folder, "restored", own, "peer did not restore strokes");

    for (const PdfStep& step : pdf_steps()) {
      // The student alone draws in these steps, so the preview the teacher waits for is the
      // student's, and the action lands while that stroke is still open.
      if (!teacher) step_answer(start_stroke(app, window, room));
      if (teacher) {
        co_await poll_until(app, waits, kPreviewLimit,
                            fmt::format("student preview missing before {}", step.name),
                            [&] { return step_answer(student_preview_shown(app, window, room)); });
        step_answer(teacher_action(app, window, room, step.name));
      }
      co_await poll_until(app, waits, kSettleLimit,
                          fmt::format("PDF live ink did not converge after {}", step.name), [&] {
                            return step_answer(converged_after(app, window, room, step, teacher));
                          });
      // Without this meeting the student could open the next stroke while the teacher still polls
      // for zero previews, and the teacher's poll could run into its limit.
      co_await meet(app, waits, folder, step.name, own,
                    fmt::format("peer did not finish {}", step.name));
    }
    check_support::write_line(kInkPdfLine, check_support::Stream::standard_output);
  });
}

}  // namespace product::check::ink_pdf_check
