// Two classroom windows in one class, teacher and student, each over its board and shared board
// view joined to the local classroom service: the class's materials in both windows, the
// teacher's presses on a material's window move and minimise it, the student's same presses
// change nothing.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "cloud_scene/shared_class.hpp"
#include "desktop/cloud_scene/courseware_lines.hpp"

namespace classroom::testing {
namespace {

class ClassroomClass : public cloud_scene::testing::SharedClass {
 protected:
  struct Window {
    gui::Entity<scene::media::MediaSession> media;
    gui::Entity<ClassroomView> view;
    gui::WindowHandle<ClassroomView> handle;
    std::optional<gui::TestDriver> driver;
  };

  void open_board(cloud_scene::testing::Side& side, const gui::WindowOptions& o) override {
    Window& w = &side == &teach ? teacher_window : student_window;
    w.media = app.new_entity<scene::media::MediaSession>([](scene::media::MediaSession::Cx& cx) {
      scene::media::MediaServices services;
      services.beep = [] {};
      return scene::media::MediaSession(cx, std::move(services));
    });
    w.handle = app.open_window<ClassroomView>(o, [&](gui::Window&, gui::App& a) {
      w.view = a.new_entity<ClassroomView>([&](ClassroomView::Cx& cx) { return ClassroomView("共享白板课", w.media, cx); });
      return w.view;
    });
    side.board = app.read(w.view).board;
  }

  void SetUp() override {
    SharedClass::SetUp();
    if (HasFatalFailure()) return;
    for (auto [w, side, record] : {std::tuple{&teacher_window, &teach, classroom::testing::teacher()},
                                   std::tuple{&student_window, &learn, classroom::testing::student(true, true)}}) {
      const gui::Entity<cloud_scene::CloudScene> scene = side->scene;
      SharedBoardLink link;
      link.minimize_material = [scene](const scene::Id& id, bool minimized, gui::App& a) {
        scene.update(a, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
          s.replica.request_minimized(id, minimized);
          s.sync_listed_objects(cx);
        });
      };
      link.courseware_status = [scene](const scene::Id& id, const gui::App& a) {
        return cloud_scene::courseware_status(a.read(scene), a, id);
      };
      w->view.update(app, [&](ClassroomView& v, ClassroomView::Cx& cx) {
        v.attach_cloud(scene, link, cx);
        v.apply_room_state(record, cx);
      });
      w->driver.emplace(app, w->handle);
    }
  }
  void TearDown() override {
    teacher_window.driver.reset();
    student_window.driver.reset();
    SharedClass::TearDown();
  }
  // Turns the class until both windows show the shared pictures.
  bool both_show_materials() {
    return until([&] {
      teacher_window.driver->draw();
      student_window.driver->draw();
      return teacher_window.driver->bounds(gui::ElementId("material-frame", 1)) &&
             student_window.driver->bounds(gui::ElementId("material-frame", 1));
    });
  }
  scene::Rect frame_of(const cloud_scene::testing::Side& side, const scene::Id& id) {
    const scene::SceneObject* o = app.read(side.board).model.doc.get(id);
    return o ? o->frame : scene::Rect{};
  }
  // Drags the window's title and its bottom-right handle, then presses minimise.
  void press_window(Window& w, std::uint64_t index) {
    gui::TestDriver& d = *w.driver;
    d.draw();
    const auto frame = d.bounds(gui::ElementId("material-frame", index));
    ASSERT_TRUE(frame);
    const gui::Point title{frame->origin.x + 40, frame->origin.y + 10};
    d.drag(title, {title.x + 50, title.y + 30});
    d.draw();
    const auto moved = d.bounds(gui::ElementId("material-frame", index));
    ASSERT_TRUE(moved);
    const gui::Point corner{moved->right() + 1, moved->bottom() + 1};
    d.drag(corner, {corner.x + 40, corner.y + 30});
    d.draw();
    (void)d.click(gui::ElementId("material-minimize", index));
    d.draw();
  }

  Window teacher_window, student_window;
};

TEST_F(ClassroomClass, TheTeachersPressesMoveAndMinimiseAWindowAndTheStudentsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  ASSERT_TRUE(both_show_materials());
  const scene::Id top = app.read(teach.board).model.doc.objects.back().id;
  ASSERT_EQ(app.read(learn.board).model.doc.objects.back().id, top);

  // The student may not edit the class's materials: no handles, no buttons, and presses on the
  // title, a corner and where minimise would be move nothing.
  gui::TestDriver& sd = *student_window.driver;
  EXPECT_FALSE(sd.bounds(gui::ElementId("material-handle", 1 * 8 + 4)));
  EXPECT_FALSE(sd.bounds(gui::ElementId("material-minimize", 1)));
  EXPECT_FALSE(sd.bounds(gui::ElementId("add-material")));
  const scene::Rect student_start = frame_of(learn, top);
  ASSERT_NO_FATAL_FAILURE(press_window(student_window, 1));
  EXPECT_EQ(frame_of(learn, top), student_start);
  EXPECT_TRUE(app.read(learn.scene).replica.minimize_requests.empty());
  EXPECT_TRUE(sd.bounds(gui::ElementId("material-frame", 1)));

  // The teacher's same presses: the window follows the title and the corner on screen, and
  // minimising goes to the class as a request.
  const scene::Rect teacher_start = frame_of(teach, top);
  gui::TestDriver& td = *teacher_window.driver;
  const auto before = td.bounds(gui::ElementId("material-frame", 1));
  ASSERT_TRUE(before);
  td.drag({before->origin.x + 40, before->origin.y + 10}, {before->origin.x + 90, before->origin.y + 40});
  td.draw();
  const auto after = td.bounds(gui::ElementId("material-frame", 1));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->origin, (gui::Point{before->origin.x + 50, before->origin.y + 30}));
  const float z = app.read(teach.board).model.zoom;
  EXPECT_NEAR(frame_of(teach, top).position.x, teacher_start.position.x + 50 / z, 0.01);
  EXPECT_NEAR(frame_of(teach, top).position.y, teacher_start.position.y + 30 / z, 0.01);
  const gui::Point corner{after->right() + 1, after->bottom() + 1};
  td.drag(corner, {corner.x + 40, corner.y + 30});
  td.draw();
  EXPECT_GT(frame_of(teach, top).size.x, teacher_start.size.x);
  ASSERT_TRUE(td.click(gui::ElementId("material-minimize", 1)));
  ASSERT_FALSE(app.read(teach.scene).replica.minimize_requests.empty());
  EXPECT_EQ(app.read(teach.scene).replica.minimize_requests.back(), (std::pair{top, true}));
}

}  // namespace
}  // namespace classroom::testing
