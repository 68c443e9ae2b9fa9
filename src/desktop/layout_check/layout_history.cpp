/*
 * Drives layout actions through the teacher's room and waits for the student's room to show the
 * same result. history and front each take a snapshot, await run once per action in list order,
 * then compare a last snapshot with the first. The waiting sits in run, while the comparisons are
 * plain functions over snapshots. Each series writes its result line after its last check, then
 * marks the same line on waits.
 */
#include "desktop/layout_check/layout_history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/room_checks/room_action.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace layout_check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
using check_support::require;
using room::RoomView;

constexpr std::chrono::seconds kStepLimit{15};
constexpr gui::Duration kPoll = 50ms;

struct Done {};

// The query runs inside the room's update callback; caught wraps its outcome there and
// thrown_again unpacks it once update has returned.
bool settled(const gui::Entity<RoomView>& room, gui::App& app) {
  return check_support::thrown_again(room.update(app, [](RoomView& view, RoomView::Cx& cx) {
    return check_support::caught([&] { return view.board_revision_settled(cx); });
  }));
}

LayoutSnapshot snapshot_of(gui::App& app, gui::AnyWindowHandle window,
                           const gui::Entity<RoomView>& room) {
  return room_checks::step_answer(room_checks::window_step<LayoutSnapshot>(
      app, window, [&](gui::Window&, gui::App& a) { return layout_snapshot(a.read(room), a); }));
}

void write_result(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

}  // namespace

// List and revision are read from the same replica in one call, so they describe one state of the
// board.
LayoutSnapshot layout_snapshot(const RoomView& view, const gui::App& app) {
  const cloud_scene::CloudScene& s = app.read(view.live_document);
  return {s.replica.listed_objects(), s.replica.applied_revision};
}

// Entries flagged live are left out: two pictures and one live entry count as 2.
std::size_t plain_objects(const Listed& listed) {
  return static_cast<std::size_t>(std::ranges::count_if(
      listed, [](const control::scene_replica::ListedObject& o) { return !o.live; }));
}

// The baseline test is strict. With baseline 7, two rooms still at 7 have equal lists but have not
// seen the action, so they are refused; both at 8 with equal lists pass. Without it the poll could
// end before the action took effect.
bool rooms_agree(const LayoutSnapshot& first, const LayoutSnapshot& second, std::uint64_t baseline,
                 bool first_settled, bool second_settled) {
  return first.saved_revision == second.saved_revision && baseline < first.saved_revision &&
         first.listed == second.listed && first_settled && second_settled;
}

void require_two_plain_objects(const LayoutSnapshot& start) {
  check_support::require_equal(plain_objects(start.listed), std::size_t{2});
}

// Whole lists are compared, so a change of order counts as much as a change of geometry.
void require_changed(const Listed& before, const Listed& after) {
  require(before != after, "history did not change geometry/order");
}

void require_history_restored(const Listed& start, const Listed& end) {
  require(start == end, "undo/redo roundtrip drifted or changed object identity");
}

// Equal lists alone would not show an action that committed twice, so the revision is counted too:
// from 10, the four front actions must end at 14.
void require_front_restored(const LayoutSnapshot& start, const LayoutSnapshot& end,
                            std::size_t actions) {
  require(start.listed == end.listed, "z-order did not restore both objects exactly");
  require(end.saved_revision == start.saved_revision + actions,
          "one front/undo/redo emitted multiple object commits");
}

gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                    ShowRoom show, gui::Entity<RoomView> teacher, gui::Entity<RoomView> student,
                    std::uint64_t action) {
  // app and waits are held by reference and must outlive the task; the rooms and show are moved
  // in, as the work goes on after this call returns.
  return app.foreground().spawn([&app, window, &waits, show = std::move(show),
                                 teacher = std::move(teacher), student = std::move(student),
                                 action]() -> gui::Task<void> {
    // Must come before the action: its revision is the baseline for rooms_agree, and its list is
    // what require_changed compares with.
    const LayoutSnapshot before = snapshot_of(app, window, teacher);
    room_checks::step_answer(room_checks::run_room_action(app, window, teacher, action));
    co_await check_support::run_steps(
        app, window, waits,
        {kStepLimit, kPoll,
         [action] { return fmt::format("layout history step {} did not converge", action); }},
        [&](gui::Window& w, gui::App& a) {
          // Each board shows the change only once it is drawn.
          for (const auto* room : {&teacher, &student}) {
            show(a, *room);
            check_support::force_frame(w, a);
          }
          const LayoutSnapshot first = layout_snapshot(a.read(teacher), a);
          const LayoutSnapshot second = layout_snapshot(a.read(student), a);
          // Both settled flags are passed as true here, because settling is asked separately
          // below, after revisions and lists match.
          if (!rooms_agree(first, second, before.saved_revision, true, true)) return false;
          // The student is asked only once the teacher has settled.
          return settled(teacher, a) && settled(student, a);
        });
    require_changed(before.listed, snapshot_of(app, window, teacher).listed);
  });
}

gui::Task<void> history(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                        ShowRoom show, gui::Entity<RoomView> teacher,
                        gui::Entity<RoomView> student) {
  return app.foreground().spawn([&app, window, &waits, show = std::move(show),
                                 teacher = std::move(teacher),
                                 student = std::move(student)]() -> gui::Task<void> {
    const Listed start = snapshot_of(app, window, teacher).listed;
    // Each step must converge before the next starts. With A the layout at the start, B the one
    // before it and C the resized one, the series goes B, A, C, A, C, A, so it ends at the start.
    for (const std::uint64_t action : kHistoryActions)
      co_await run(app, window, waits, show, teacher, student, action);
    require_history_restored(start, snapshot_of(app, window, teacher).listed);
    write_result(kHistoryLine);
    waits.mark(kHistoryLine);
  });
}

gui::Task<void> front(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                      ShowRoom show, gui::Entity<RoomView> teacher, gui::Entity<RoomView> student) {
  return app.foreground().spawn([&app, window, &waits, show = std::move(show),
                                 teacher = std::move(teacher),
                                 student = std::move(student)]() -> gui::Task<void> {
    const LayoutSnapshot start = snapshot_of(app, window, teacher);
    require_two_plain_objects(start);
    // The layout alternates between fronted and original, and the last undo leaves the original.
    for (const std::uint64_t action : kFrontActions)
      co_await run(app, window, waits, show, teacher, student, action);
    require_front_restored(start, snapshot_of(app, window, teacher), std::size(kFrontActions));
    write_result(kFrontLine);
    waits.mark(kFrontLine);
  });
}

}  // namespace layout_check
