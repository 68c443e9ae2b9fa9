// The teacher's material windows moving for the class: a picture of the lesson's preparation on
// both boards, dragged by its title in the teacher's window, reaches the student's board at the
// new frame; the student's drag of the same title moves nothing on either board.
#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "room_class.hpp"

namespace room::testing {
namespace {

class RoomWindowMove : public RoomClass {
 protected:
  std::vector<std::string> picture_names() const override { return {"一.png"}; }

  gui::Entity<scene::Board> board_of(const Side& s) { return app.read(v(s).classroom).board; }
  std::optional<scene::Rect> frame(const Side& s, const base::Uuid& id) {
    const auto* o = app.read(board_of(s)).model.doc.get(id);
    return o ? std::optional(o->frame) : std::nullopt;
  }
  // The window title's middle, in the side's window.
  std::optional<gui::Point> title_of(Side& s, const base::Uuid& id) {
    const scene::Board& b = app.read(board_of(s));
    const auto controls = [&b](const scene::SceneObject& o) {
      return classroom::has_controls(b, o, classroom::window_locks(b, o.id).controls);
    };
    for (const classroom::MaterialWindow& w :
         classroom::place_material_windows(b.model, b.minimized, controls)) {
      if (w.object != id) continue;
      auto title = s.driver->bounds(gui::ElementId("material-title", w.index));
      if (!title) return std::nullopt;
      return gui::Point{title->origin.x + title->size.width * 0.5f,
                        title->origin.y + title->size.height * 0.5f};
    }
    return std::nullopt;
  }
  void drag(Side& s, gui::Point from, gui::Point to) {
    s.driver->drag(from, to);
    app.run_until_idle();
    s.driver->draw();
  }
};

TEST_F(RoomWindowMove, TheTeachersTitleDragReachesTheStudentAndTheStudentsMovesNothing) {
  ASSERT_EQ(lesson.pictures.size(), 1u);
  ASSERT_TRUE(until([&] {
    return app.read(v(teacher).live_document).can_edit_materials &&
           app.read(v(student).live_document).room && !v(student).state.pending;
  }));
  v(teacher).live_document.update(
      app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
        s.insert_object(cloud_scene::ClassMaterial{"一", lesson.pictures[0]}, scene::Vec2{120, 100},
                        cx);
      });
  std::optional<base::Uuid> id;
  ASSERT_TRUE(until([&] {
    for (const auto& [key, material] : app.read(v(teacher).live_document).replica.objects)
      if (material.source == lesson.pictures[0]) id = key;
    return id && frame(teacher, *id) && frame(teacher, *id) == frame(student, *id);
  })) << app.read(v(teacher).live_document).status_text;
  const scene::Rect placed = *frame(teacher, *id);

  const auto from = title_of(teacher, *id);
  ASSERT_TRUE(from) << "no title strip on the teacher's window";
  drag(teacher, *from, {from->x + 150, from->y + 90});
  const scene::Rect moved = *frame(teacher, *id);
  ASSERT_NE(moved.position, placed.position) << "the teacher's drag moved nothing";
  EXPECT_EQ(moved.size, placed.size);
  ASSERT_TRUE(until([&] { return frame(student, *id) == moved; }))
      << "student at " << frame(student, *id)->position.x << "," << frame(student, *id)->position.y;

  // The student holds no rights to the class's materials: the same drag changes nothing, here or
  // at the teacher.
  ASSERT_TRUE(until([&] { return title_of(student, *id).has_value(); }));
  const auto student_from = title_of(student, *id);
  drag(student, *student_from, {student_from->x - 200, student_from->y + 40});
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(until([] { return true; }));
  EXPECT_EQ(frame(student, *id), moved);
  EXPECT_EQ(frame(teacher, *id), moved);
}

}  // namespace
}  // namespace room::testing
