/*
 * Times how long a material window moved by the teacher takes to reach the student's board, with
 * both sides run in one process over a local class. The run opens the class, waits until the
 * teacher may edit, inserts one picture, then drags it by its title again and again. Each wait
 * polls a condition through the pair, and both boards are compared by the object's frame. A step
 * that fails ends the whole run with no result, so times already gathered are dropped.
 */
#include "window_move.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "room_pair.hpp"

namespace bench::classroom {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the empty result itself, so a failing step can leave in one statement; the reason goes
// to stderr, apart from the printed results.
std::optional<WindowMoveTimes> failed(const char* where) {
  std::fprintf(stderr, "window_move_seen_p95_ms: failed at %s\n", where);
  return std::nullopt;
}

}  // namespace

std::optional<WindowMoveTimes> window_move_times(int moves) {
  auto& service = testing_support::LocalService::get();
  service.reset();
  gui::App app({.manual_clock = true});
  auto pair = RoomPair::open(app, service, "移动窗口", {"一.png"});
  if (!pair) return failed("the class");
  RoomSide& teacher = pair->teacher;
  RoomSide& student = pair->student;
  const auto& lesson = pair->lesson;
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    return pair->until(done, limit);
  };
  const auto view = [&](const RoomSide& s) -> const room::RoomView& { return pair->view(s); };
  const auto board = [&](const RoomSide& s) { return app.read(view(s).classroom).board; };
  const auto frame = [&](const RoomSide& s, const base::Uuid& id) -> std::optional<scene::Rect> {
    const auto* o = app.read(board(s)).model.doc.get(id);
    return o ? std::optional(o->frame) : std::nullopt;
  };
  // The point to press is the centre of the title as laid out in the window. The element is keyed
  // by the window's place index and not by the object's id, so the placement is worked out anew at
  // each call; a remembered index could name another window.
  const auto title_of = [&](RoomSide& s, const base::Uuid& id) -> std::optional<gui::Point> {
    const scene::Board& b = app.read(board(s));
    const auto controls = [&b](const scene::SceneObject& o) {
      return ::classroom::has_controls(b, o, ::classroom::window_locks(b, o.id).controls);
    };
    for (const auto& w : ::classroom::place_material_windows(b.model, b.minimized, controls)) {
      if (w.object != id) continue;
      auto title = s.driver->bounds(gui::ElementId("material-title", w.index));
      if (!title) return std::nullopt;
      return gui::Point{title->origin.x + title->size.width * 0.5f,
                        title->origin.y + title->size.height * 0.5f};
    }
    return std::nullopt;
  };

  if (!until(
          [&] {
            return app.read(view(teacher).live_document).can_edit_materials &&
                   app.read(view(student).live_document).room && !view(student).state.pending;
          },
          std::chrono::seconds(30))) {
    return failed("in class");
  }
  WindowMoveTimes times;
  // Taken before the insert, so the time covers the teacher's own handling of it as well.
  const auto inserted = Clock::now();
  view(teacher).live_document.update(
      app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
        s.insert_object(cloud_scene::ClassMaterial{"一", lesson.pictures.at(0)},
                        scene::Vec2{120, 100}, cx);
      });
  std::optional<base::Uuid> id;
  // The id is found by matching the picture's source in the teacher's replica. Both frames must
  // exist before they are compared, as two missing frames would compare equal and end the wait at
  // once.
  if (!until(
          [&] {
            for (const auto& [key, material] :
                 app.read(view(teacher).live_document).replica.objects)
              if (material.source == lesson.pictures[0]) id = key;
            return id && frame(teacher, *id) && frame(teacher, *id) == frame(student, *id);
          },
          std::chrono::seconds(30))) {
    return failed("insert");
  }
  times.insert_seen_ms = std::chrono::duration<double, std::milli>(Clock::now() - inserted).count();

  for (int i = 0; i < moves; ++i) {
    const auto from = title_of(teacher, *id);
    if (!from) return failed("title");
    // Back and forth, so the window stays on the board.
    const float dx = i % 2 ? -140.0f : 140.0f;
    // Even drags go by (140, 60) and odd ones by (-140, -60), so two drags cancel out.
    const float dy = i % 2 ? -60.0f : 60.0f;
    teacher.driver->drag(*from, {from->x + dx, from->y + dy});
    const auto released = Clock::now();
    app.run_until_idle();
    // Read back from the teacher's board once the app is idle, because the frame it settled on is
    // what the student must match, not the pointer's distance.
    const auto target = frame(teacher, *id);
    if (!target) return failed("moved away");
    if (!until([&] { return frame(student, *id) == target; }, std::chrono::seconds(10)))
      return failed("move");
    times.move_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - released).count());
    // The teacher's own write confirmed before the next drag, as a hand would pause.
    (void)until([&] { return !view(teacher).state.pending; }, std::chrono::seconds(5));
  }
  // The teacher, student and lesson references point into the pair and must not be used after
  // this.
  pair.reset();
  return times;
}

}  // namespace bench::classroom
