/*
 * Takes the strokes of one room through a list of history actions, waiting after each until the
 * other room has followed, and builds a student scenario around two such runs. Both rooms share
 * one window, so a poll shows and draws them in turn before reading them. History and StudentInk
 * act, poll and fail at a limit, and their tasks own them until they end. The order counts: the
 * student needs the grant to draw, and his own history needs the stroke he drew.
 */
#include "desktop/product/check/ink_history_hook.hpp"

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/room_views.hpp"
#include "desktop/room_checks/room_action.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
namespace ink = room_checks::ink_history_check;

// At 50 ms a poll, 200 permission tries allow about 10 seconds and 300 phase tries about 15, plus
// the time the reads take.
constexpr gui::Duration kPoll = 50ms;
constexpr std::chrono::seconds kStepLimit{15};
constexpr int kPermissionTries = 200;
constexpr int kPhaseTries = 300;
constexpr std::uint64_t kStudentDraws = 11;
constexpr std::uint64_t kStudentRemovesTeachers = 12;

using check_support::ok;

void result(check_support::Waits& waits, std::string_view line) {
  check_support::write_result(line, waits);
}

// Both rooms drawn, then each read (the second asked to settle only once the first has).
std::expected<std::pair<ink::RoomInk, ink::RoomInk>, std::string> read_both(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const gui::Entity<ClassView>& first, const gui::Entity<ClassView>& second) {
  // The rooms are put on show one after the other, so the second is the one left showing when this
  // returns.
  if (auto shown = show_and_draw(app, window, root, first); !shown)
    return std::unexpected(shown.error());
  if (auto shown = show_and_draw(app, window, root, second); !shown)
    return std::unexpected(shown.error());
  return in_update<std::pair<ink::RoomInk, ink::RoomInk>>(
      app, window, [&](gui::Window&, gui::App& a) {
        auto read = [&](const gui::Entity<ClassView>& room, bool ask) {
          // A failure inside the room's update is caught there and thrown again outside it;
          // in_update then returns it as a sentence.
          return check_support::thrown_again(a.update(room, [&](ClassView& v, ClassView::Cx& cx) {
            return check_support::caught([&] { return ink::read_room_ink(v, ask, cx); });
          }));
        };
        ink::RoomInk one = read(first, true);
        ink::RoomInk two = read(second, one.settled);
        return std::pair{std::move(one), std::move(two)};
      });
}

// Asks the room's own participant record for one definite state. A missing or non-boolean
// "canWriteBoard" answers false whether the grant or the revocation is asked for, so a poll goes
// on instead of taking it for either.
std::expected<bool, std::string> own_record(gui::App& app, gui::AnyWindowHandle window,
                                            const gui::Entity<ClassView>& room, bool revoked) {
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    const base::json::Json& me = a.read(room).state.participant;
    if (revoked) return board_write_revoked(me);
    const base::json::Json* value = base::json::member(me, "canWriteBoard");
    return value && value->is_boolean() && value->get<bool>();
  });
}

// Success means that the teacher's room took the call, not that the student has the change;
// record_says waits for that.
std::expected<void, std::string> set_student_pen(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<ClassView>& teacher,
                                                 bool allowed) {
  struct Done {};
  auto done = in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    check_support::thrown_again(a.update(teacher, [&](ClassView& v, ClassView::Cx& cx) {
      return check_support::caught(
          [&] { v.set_board_permission_of_first_present_student(allowed, cx); });
    }));
    return Done{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// One run over the strokes already on the author's board, with peer as the room that must follow.
// The app and the waits are references and must outlive the run.
struct History {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  gui::Entity<ClassView> author;
  gui::Entity<ClassView> peer;

  // recorded is the saved revision from before the action, and starting the number of strokes
  // before the first step. The limit is tested before the pause, so a poll begun just under 15
  // seconds still runs and may pass.
  gui::Task<void> converged(const ink::HistoryStep& step, std::uint64_t recorded,
                            std::size_t starting) {
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      if (check_support::limit_reached(start, app.foreground().now(), kStepLimit))
        fail(fmt::format("ink history step {} did not converge", step.action));
      co_await waits.pause(kPoll);
      if (ok(ink_step_converged(app, window, root, author, peer, recorded, starting, step.removed)))
        co_return;
    }
  }

  gui::Task<void> body() {
    // The reference for the whole run: after the last step the strokes must equal it exactly. An
    // empty snapshot is refused, since comparing nothing with nothing would pass.
    const auto original = ok(ink::stroke_snapshot(app, window, author));
    check_support::require(!original.empty(), "assertion failed: !original.is_empty()");
    for (const ink::HistoryStep& step : ink::kHistorySteps) {
      // Read before the action; afterwards it might already include the step's own save, and the
      // wait would have no earlier revision to compare with.
      const std::uint64_t recorded = ok(ink::saved_revision(app, window, author));
      ok(room_checks::run_room_action(app, window, author, step.action));
      co_await app.foreground().spawn(
          [this, &step, recorded, n = original.size()] { return converged(step, recorded, n); });
      // fmt::runtime puts off the format check, so a kStepLine that does not fit these two
      // arguments throws here instead of failing to compile.
      result(waits, fmt::format(fmt::runtime(ink::kStepLine), step.action, step.removed));
    }
    check_support::require(ok(ink::stroke_snapshot(app, window, author)) == original,
                           "stroke identity, attachment or geometry drifted");
    result(waits, ink::kResultLine);
  }
};

struct StudentInk {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  RoomPair pair;

  // Polls the student's record and fails with the given sentence. The look comes before the limit,
  // so there are up to 201 looks with 200 pauses between them.
  gui::Task<void> record_says(bool revoked, const char* missing) {
    for (int i = 0;; ++i) {
      if (ok(own_record(app, window, pair.student, revoked))) co_return;
      if (i == kPermissionTries) fail(missing);
      co_await waits.pause(kPoll);
    }
  }

  // Both phases wait for the same state, two strokes shared by the rooms: after 11 the student's
  // stroke has joined the teacher's, and after 12 the teacher's must still be there.
  gui::Task<void> phase_synced(std::uint64_t phase) {
    for (int i = 0;; ++i) {
      const auto [teacher, student] = ok(read_both(app, window, root, pair.teacher, pair.student));
      if (ink::share_two_strokes(teacher, student)) co_return;
      if (i == kPhaseTries) fail(fmt::format("student ink phase {} did not sync", phase));
      co_await waits.pause(kPoll);
    }
  }

  gui::Task<void> body() {
    co_await run_ink_history(app, window, root, waits, pair.teacher, pair.student);
    ok(set_student_pen(app, window, pair.teacher, true));
    // The student acts only after his own record shows the grant, as the teacher's call returns
    // earlier than that.
    co_await app.foreground().spawn(
        [this] { return record_says(false, "student permission event missing"); });
    for (const std::uint64_t phase : {kStudentDraws, kStudentRemovesTeachers}) {
      ok(room_checks::run_room_action(app, window, pair.student, phase));
      co_await app.foreground().spawn([this, phase] { return phase_synced(phase); });
      // The student's history runs between the phases, when his stroke is on both boards. The
      // roles are swapped, so now the teacher's room has to follow.
      if (phase == kStudentDraws)
        co_await run_ink_history(app, window, root, waits, pair.student, pair.teacher);
    }
    ok(set_student_pen(app, window, pair.teacher, false));
    // Here true asks for an explicit false in the record, not merely for the grant to be absent.
    co_await app.foreground().spawn(
        [this] { return record_says(true, "student board revocation missing"); });
    result(waits, kInkUiLine);
  }
};

}  // namespace

bool board_write_revoked(const base::json::Json& participant) {
  const base::json::Json* value = base::json::member(participant, "canWriteBoard");
  return value && value->is_boolean() && !value->get<bool>();
}

std::expected<bool, std::string> ink_step_converged(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ProductRoot>& root,
                                                    const gui::Entity<ClassView>& acting,
                                                    const gui::Entity<ClassView>& other,
                                                    std::uint64_t recorded,
                                                    std::size_t starting_strokes, bool removed) {
  auto both = read_both(app, window, root, acting, other);
  if (!both) return std::unexpected(both.error());
  return ink::step_converged(both->first, both->second, recorded, starting_strokes, removed);
}

gui::Task<void> run_ink_history(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                gui::Entity<ClassView> author, gui::Entity<ClassView> peer) {
  // body is a member coroutine that reaches its state through this, so the object lives on the
  // heap and the task's lambda holds a share of it. A local would be gone once this function
  // returns.
  auto run = std::make_shared<History>(
      History{app, window, std::move(root), waits, std::move(author), std::move(peer)});
  return app.foreground().spawn([run] { return run->body(); });
}

gui::Task<void> run_ink_history_and_student_ink(gui::App& app, gui::AnyWindowHandle window,
                                                gui::Entity<ProductRoot> root,
                                                check_support::Waits& waits, const RoomPair& pair) {
  auto run = std::make_shared<StudentInk>(StudentInk{app, window, std::move(root), waits, pair});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
