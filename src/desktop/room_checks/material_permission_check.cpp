/*
 * Takes a teacher's and a student's room, both in one process and one window, through a grant, the
 * student's attempts to change things, and a revoke. After each change a polling task waits until
 * the student's grant, the two listings and the two video states agree, and only then is anything
 * judged. For a judgement the student's board is copied into a plain struct, from which the judges
 * return the first failure as text or nothing. Failures raised inside a room's update are caught
 * there and thrown again outside it.
 */
#include "desktop/room_checks/material_permission_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/room_checks/minimize_steps.hpp"
#include "desktop/room_checks/window_step.hpp"
#include "desktop/scene/board.hpp"

namespace room_checks::material_permission_check {

namespace {

using namespace std::chrono_literals;
using base::json::Json;
using control::scene_replica::ListedObject;

const scene::Board& board_of(const room::RoomView& room, const gui::App& app) {
  return app.read(app.read(room.classroom).board);
}

std::string notices_text(const std::vector<std::string>& notices) {
  return fmt::format("[{}]", fmt::join(notices, ", "));
}

std::optional<std::string> notices_failure(const std::vector<std::string>& notices,
                                           std::string_view expected, std::string_view sentence) {
  // The list must hold exactly one entry. Notices "pen" and "lock" with "pen" expected give "[pen,
  // lock] vs [pen]" after the sentence, and an empty list or a repeated "pen" fails too.
  if (notices == std::vector<std::string>{std::string(expected)}) return std::nullopt;
  return fmt::format("{}: {} vs [{}]", sentence, notices_text(notices), expected);
}

// Settled in the room's own update: a room showing an error ends the check with its text.
bool settled(gui::App& app, const Room& room) {
  return check_support::thrown_again(
      room.update(app, [&](room::RoomView& v, room::RoomView::Cx& cx) {
        return check_support::caught([&] { return v.board_revision_settled(cx); });
      }));
}

// False at any stage means poll again. The grant comes first because after a change of permission
// the rooms may still agree with each other on the old state.
bool converged(gui::App& app, const Room& teacher, const Room& student, bool expected) {
  if (!own_grant_is(app.read(student).state.participant, expected)) return false;
  if (!settled(app, teacher) || !settled(app, student)) return false;
  return minimize_check::listings_agree(minimize_check::listing(app.read(teacher), app),
                                        minimize_check::listing(app.read(student), app)) &&
         media_state(app.read(teacher), app) == media_state(app.read(student), app);
}

// One update of the window around `f`; a step's failure ends the check with its own sentence.
template <class R, class F>
R in_window(gui::App& app, gui::AnyWindowHandle window, F f) {
  // The step needs a value to hand back, so callers with nothing to report return true.
  auto answer = window_step<R>(app, window, [&](gui::Window&, gui::App& a) { return f(a); });
  if (!answer) check_support::fail(std::move(answer.error()));
  return std::move(*answer);
}

void set_operation(gui::App& app, gui::AnyWindowHandle window, const Room& teacher,
                   const Json& student_id, bool allowed) {
  in_window<bool>(app, window, [&](gui::App& a) {
    teacher.update(a, [&](room::RoomView& v, room::RoomView::Cx& cx) {
      v.set_participant_permission(student_id, "operation", allowed, cx);
    });
    return true;
  });
}

void student_action(gui::App& app, gui::AnyWindowHandle window, const Room& student,
                    std::uint64_t action) {
  in_window<bool>(app, window, [&](gui::App& a) {
    // The failure is caught inside the student's update and thrown again after it has ended, so no
    // exception passes through the update itself.
    check_support::thrown_again(student.update(a, [&](room::RoomView& v, room::RoomView::Cx& cx) {
      return check_support::caught([&] {
        v.handle_room_action(action, cx);
        return true;
      });
    }));
    return true;
  });
}

std::string listing_text(const std::vector<ListedObject>& listed) {
  std::string out = "[";
  for (const ListedObject& o : listed) {
    if (out.size() > 1) out += ", ";
    out += fmt::format("{} {} z{} {}", o.id.to_string(),
                       minimize_check::frame_text(minimize_check::frame_of(o)), o.placement.z_index,
                       o.title);
  }
  return out + "]";
}

// The fault: the student's drag of the first material lands on the teacher's window, as a class
// that took a granted student's layout write would show it (the class document refuses them).
void land_student_drag(gui::App& app, gui::AnyWindowHandle window, const Room& teacher) {
  in_window<bool>(app, window, [&](gui::App& a) {
    teacher.update(a, [&](room::RoomView& v, room::RoomView::Cx& cx) {
      cx.update(v.live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
        // The listing is a copy, so the entry found in it stays valid while the replica is changed
        // below.
        const std::vector<ListedObject> listed = s.replica.listed_objects();
        const auto first = std::ranges::find(listed, false, &ListedObject::live);
        // A class whose listing has nothing but live pictures is left as it is.
        if (first == listed.end()) return;
        model::board::Placement moved = first->placement;
        // A material at (50, 50) ends at (170, 110), which the comparison of the layouts before
        // and after must notice.
        moved.x += 120;
        moved.y += 60;
        s.replica.set_local_placement(first->id, moved);
        s.sync_from_document(scx);
      });
    });
    return true;
  });
}

}  // namespace

bool own_grant_is(const Json& participant, bool expected) {
  // Both flags must match, so one true and one false satisfies neither a grant nor a revoke. A
  // missing flag is not read as false, which keeps a half-filled participant from passing as
  // revoked.
  for (const char* key : {"canWriteBoard", "canEditMaterials"}) {
    const Json& flag = base::json::member_or_null(participant, key);
    if (!flag.is_boolean() || flag.get<bool>() != expected) return false;
  }
  return true;
}

std::optional<std::string> granted_failure(const StudentBoard& board) {
  if (!board.tools) return std::string(kGrantedTools);
  return notices_failure(board.notices, "pen", kGrantedNotice);
}

std::optional<std::string> revoked_failure(const StudentBoard& board) {
  // Taking the tools away is not enough: the tool in hand must also be back to Select.
  if (board.tools || board.tool != scene::Tool::Select) return std::string(kRevokedTools);
  // An empty selection fails here too, so the student must have something picked when the revoke
  // is judged, or the lock would go untested.
  if (!board.selected || !board.selected_locked) return std::string(kRevokedSelection);
  return notices_failure(board.notices, "lock", kRevokedNotice);
}

StudentBoard student_board(const room::RoomView& student, const gui::App& app) {
  const scene::Board& b = board_of(student, app);
  StudentBoard out;
  out.tools = b.editable();
  out.tool = b.model.tool;
  out.selected = b.model.picked;
  // The lock is asked about only when something is picked, as reading an empty optional is
  // undefined.
  out.selected_locked = out.selected && b.is_locked(*out.selected);
  if (const auto& notices = app.read(student.classroom).permit_notices)
    for (const auto& n : *notices) out.notices.push_back(n.icon);
  return out;
}

MediaState media_state(const room::RoomView& room, const gui::App& app) {
  const scene::Board& b = board_of(room, app);
  MediaState out;
  for (const auto& [id, player] : b.embedded().videos)
    if (b.locks().shared_ids.contains(id)) out.emplace(id, player.state.playing);
  return out;
}

void check_revoked(room::RoomView& student, room::RoomView::Cx& cx) {
  if (auto failure = revoked_failure(student_board(student, cx.app())))
    check_support::fail(std::move(*failure));
}

gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, Room teacher, Room student,
                    bool expected, check_support::Waits& waits, ShowRoom show) {
  return check_support::run_steps(
      app, window, waits,
      {std::chrono::seconds(15), 50ms, [] { return std::string(kNotConverged); }},
      [teacher = std::move(teacher), student = std::move(student), expected,
       show = std::move(show)](gui::Window& w, gui::App& a) {
        // An empty function tests false, and calling it would throw, so a window that draws both
        // rooms itself skips this part.
        if (show) {
          show(teacher, w, a);
          show(student, w, a);
        }
        return converged(a, teacher, student, expected);
      });
}

gui::Task<void> scenario(gui::App& app, gui::AnyWindowHandle window, Room teacher, Room student,
                         check_support::Waits& waits, ShowRoom show) {
  return app.foreground().spawn([&app, &waits, window, teacher = std::move(teacher),
                                 student = std::move(student),
                                 show = std::move(show)]() -> gui::Task<void> {
    waits.mark(kStarts);
    // The id is read once and used for both the grant and the revoke.
    const Json student_id = in_window<Json>(app, window, [&](gui::App& a) {
      return base::json::member_or_null(a.read(student).state.participant, "id");
    });
    set_operation(app, window, teacher, student_id, true);
    // The rooms are passed as copies of the handles, since later steps still need them.
    co_await run(app, window, teacher, student, true, waits, show);
    if (auto failure = in_window<std::optional<std::string>>(app, window, [&](gui::App& a) {
          return granted_failure(student_board(a.read(student), a));
        }))
      check_support::fail(std::move(*failure));

    const auto layout = [&] {
      return in_window<std::vector<ListedObject>>(
          app, window, [&](gui::App& a) { return minimize_check::listing(a.read(teacher), a); });
    };
    // Taken after the grant has settled, so whatever differs later comes from the student's
    // actions.
    const std::vector<ListedObject> before = layout();
    std::vector<std::uint64_t> actions{kAuthorizedArrange};
    // The value of the variable does not matter, only that it is set.
    if (std::getenv("WEXA_VIDEO_SCENE_TEST"))
      actions.insert(actions.end(), std::begin(kVideoActions), std::end(kVideoActions));
    for (const std::uint64_t action : actions) {
      student_action(app, window, student, action);
      // The injected move comes after the student's action and before the wait, so both rooms have
      // time to take it over as a real change would be.
      if (action == kAuthorizedArrange && PELU_FAULT("authorized-student-moves-window"))
        land_student_drag(app, window, teacher);
      co_await run(app, window, teacher, student, true, waits, show);
    }
    const std::vector<ListedObject> after = layout();
    // Agreement between the rooms cannot show a wrongly accepted drag, because both would then
    // list the moved window. Only the comparison with the earlier layout can.
    if (!minimize_check::listings_agree(before, after))
      check_support::fail(
          fmt::format("{}: {} vs {}", kLayoutChanged, listing_text(before), listing_text(after)));

    set_operation(app, window, teacher, student_id, false);
    // The revoke must have reached the student before the edit is tried, or the edit would still
    // run under the grant.
    co_await run(app, window, teacher, student, false, waits, show);
    student_action(app, window, student, kRevokedEdit);
    // The fault hands the revoked student the pen again: what the check must catch.
    if (PELU_FAULT("revoked-student-keeps-pen"))
      in_window<bool>(app, window, [&](gui::App& a) {
        a.read(student).classroom.update(
            a, [](classroom::ClassroomView& v, classroom::ClassroomView::Cx& cx) {
              cx.update(v.board, [](scene::Board& b, scene::Board::Cx&) {
                b.model.tool = scene::Tool::Pen;
              });
            });
        return true;
      });
    // The board is judged inside one update of the student's room, right after the refused edit
    // and without another wait.
    in_window<bool>(app, window, [&](gui::App& a) {
      check_support::thrown_again(student.update(a, [&](room::RoomView& v, room::RoomView::Cx& cx) {
        return check_support::caught([&] {
          check_revoked(v, cx);
          return true;
        });
      }));
      return true;
    });
    check_support::write_line(kResultLine, check_support::Stream::standard_output);
    // The same line that is printed also closes the timing begun with the starting mark.
    waits.mark(kResultLine);
  });
}

}  // namespace room_checks::material_permission_check
