/*
 * Plays one minimise and restore through two rooms of a class that share a single product window.
 * Actions go through act, which changes one room inside a window update, and after the main ones
 * until_both redraws and compares the rooms until they agree and a condition holds in both. The
 * material picked at the start supplies the id, the kind and the frame that all later steps are
 * measured against. The first failure ends the check, so each step may rely on those before it.
 */
#include "desktop/product/check/minimize_scenario.hpp"

#include <fmt/format.h>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/runner_room_steps.hpp"
#include "desktop/room_checks/minimize_steps.hpp"

namespace product::check::minimize {

namespace {

using namespace std::chrono_literals;
namespace steps = room_checks::minimize_check;

// An exception is caught inside the room's update and thrown again once that has returned, so it
// does not unwind through the update.
bool settled(gui::App& app, const gui::Entity<ClassView>& room) {
  return check_support::thrown_again(room.update(app, [&](ClassView& v, ClassView::Cx& cx) {
    return check_support::caught([&] { return v.board_revision_settled(cx); });
  }));
}

// One update of the window; a step's failure ends the check with its own sentence.
template <class R, class F>
R read(gui::App& app, gui::AnyWindowHandle window, F f) {
  auto answer = in_update<R>(app, window, [&](gui::Window&, gui::App& a) { return f(a); });
  // Must not return, since the next line takes the value out of `answer`.
  if (!answer) check_support::fail(std::move(answer.error()));
  return std::move(*answer);
}

// One action on a room inside its update; a failed expectation ends the check.
template <class F>
void act(gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ClassView>& room, F f) {
  (void)read<bool>(app, window, [&](gui::App& a) {
    // The action's own result is ignored; `true` merely gives `caught` a value to carry. A failure
    // inside the action leaves the room's update as a value before it is thrown again.
    check_support::thrown_again(room.update(a, [&](ClassView& v, ClassView::Cx& cx) {
      return check_support::caught([&] {
        f(v, cx);
        return true;
      });
    }));
    return true;
  });
}

}  // namespace

bool rooms_agree(gui::App& app, gui::Window& window, const gui::Entity<ProductRoot>& root,
                 const RoomPair& pair) {
  // The window shows one class at a time, so each room is put in and drawn in turn. Without the
  // forced frame, the second assignment would replace the first before it was ever drawn.
  for (const auto& room : {pair.student, pair.teacher}) {
    root.update(app, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.classroom = room;
      cx.notify();
    });
    check_support::force_frame(window, app);
  }
  // Listings are compared only once both boards have settled, as a board still catching up could
  // match or differ by chance. A false here just means another try for until_both.
  if (!settled(app, pair.teacher) || !settled(app, pair.student)) return false;
  const ClassView& teacher = app.read(pair.teacher);
  const ClassView& student = app.read(pair.student);
  return steps::listings_agree(steps::listing(teacher, app), steps::listing(student, app)) &&
         steps::hidden_ids(teacher, app) == steps::hidden_ids(student, app);
}

gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                    RoomPair pair, check_support::Waits& waits) {
  return app.foreground().spawn([&app, &waits, window, root = std::move(root),
                                 pair = std::move(pair)]() -> gui::Task<void> {
    // Until both rooms agree and `holds` is true of the teacher's, then of the student's.
    const auto until_both = [&](auto holds) {
      // `holds` is captured by copy because the steps go on running after this call has returned;
      // `root` and `pair` live in the enclosing closure and can be captured by reference.
      return check_support::run_steps(app, window, waits,
                                      {20s, 50ms, [] { return std::string(steps::kNotConverged); }},
                                      [&root, &pair, holds](gui::Window& w, gui::App& a) {
                                        return rooms_agree(a, w, root, pair) &&
                                               holds(a, pair.teacher) && holds(a, pair.student);
                                      });
    };
    waits.mark(steps::kStarts);
    // Picked before anything is changed, so material.frame records where the window stood
    // originally.
    const auto found = read<std::optional<steps::Material>>(
        app, window, [&](gui::App& a) { return steps::pick_material(a.read(pair.teacher), a); });
    if (!found) check_support::fail(std::string(steps::kNoMaterial));
    const steps::Material material = *found;
    const base::Uuid id = material.id;

    // A video is set playing first, and seen playing in both rooms, because the later check that
    // minimising paused it would prove nothing about a video that never ran.
    if (material.video) {
      act(app, window, pair.teacher, [&](ClassView& v, ClassView::Cx& cx) {
        cx.update(cx.read(v.classroom).board, [&](scene::Board& b, scene::Board::Cx& bcx) {
          b.media().control_video(b, id, scene::video::VideoCommand::Seek, 0, bcx);
          b.media().control_video(b, id, scene::video::VideoCommand::Play, 0, bcx);
        });
      });
      co_await until_both([id](const gui::App& a, const gui::Entity<ClassView>& room) {
        return steps::video_playing(a.read(room), a, id);
      });
    }

    act(app, window, pair.teacher,
        [&](ClassView& v, ClassView::Cx& cx) { steps::teacher_minimizes(v, id, cx); });
    // The second field carries the id for a video only; for other materials it stays empty.
    const room_checks::MinimizeTarget target{id, material.video ? std::optional(id) : std::nullopt,
                                             material.courseware};
    co_await until_both([target](const gui::App& a, const gui::Entity<ClassView>& room) {
      return room_minimized(a, target, room);
    });
    // Reads the teacher's scene state rather than the view, so the pause is confirmed in the
    // class's data and not just in what is drawn.
    if (material.video && !read<bool>(app, window, [&](gui::App& a) {
          return steps::paused_in_materials(
              base::json::member_or_null(a.read(pair.teacher).state.scene_value(), "materials"),
              id);
        }))
      check_support::fail(std::string(steps::kStillPlays));

    // Must come while the material is still minimised: after the teacher's restore the student's
    // attempt would show nothing.
    act(app, window, pair.student,
        [&](ClassView& v, ClassView::Cx& cx) { steps::student_tries_restore(v, id, cx); });
    act(app, window, pair.teacher,
        [&](ClassView& v, ClassView::Cx& cx) { steps::teacher_restores(v, id, cx); });
    const bool courseware = material.courseware;
    // Both rooms must show the material again before its frame is read, or the comparison below
    // could catch it halfway.
    co_await until_both([id, courseware](const gui::App& a, const gui::Entity<ClassView>& room) {
      return steps::room_restored(a.read(room), a, id, courseware);
    });
    const steps::Frame back = read<steps::Frame>(app, window, [&](gui::App& a) {
      return steps::material_placement(a.read(pair.teacher), a, id);
    });
    // The frames must be equal, with no tolerance. The message gives the frame after the restore
    // first, then the original.
    if (back != material.frame)
      check_support::fail(fmt::format("{}: {} vs {}", steps::kCameBackElsewhere,
                                      steps::frame_text(back), steps::frame_text(material.frame)));
    const std::string line = steps::result_line(material.video, material.courseware);
    check_support::write_line(line, check_support::Stream::standard_output);
    waits.mark(line);
  });
}

}  // namespace product::check::minimize
