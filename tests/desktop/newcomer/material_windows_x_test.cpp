// A teacher's material window in a live class of the local classroom service, both classroom
// windows top-level on a private X server: the teacher's pointer, posted through the window
// system, drags the window by its title, minimises it and restores it from the strip, and the
// student's client shows each step as the class's document holds it; the window comes back on
// top and selected.
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>

#include "classroom/classroom_class.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/room/board_slots.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_screen.hpp"

namespace classroom::testing {
namespace {

class MaterialWindowsOnX : public testing_support::OnX, public ClassroomClass {
 protected:
  void SetUp() override {
    ClassroomClass::SetUp();
    if (HasFatalFailure()) return;
    // The live room's own link: minimising and restoring go through the shared class.
    for (auto [w, side] :
         {std::pair{&teacher_window, &teach}, std::pair{&student_window, &learn}}) {
      const gui::Entity<cloud_scene::CloudScene> scene = side->scene;
      w->view.update(app, [&](ClassroomView& v, ClassroomView::Cx& cx) {
        v.attach_cloud(scene, room::board_slots(scene.downgrade()), cx);
      });
    }
    (void)app.update_window(teacher_window.handle, [&](gui::Window& w, gui::App&) {
      teacher_x = native::window_native_handle(w);
    });
    ASSERT_NE(teacher_x, 0);
    ASSERT_TRUE(settle([&] { return exposed(teacher_x); })) << "the teacher's window never showed";
  }
  static bool exposed(std::intptr_t window) {
    const QWidget* widget = QWidget::find(static_cast<WId>(window));
    return widget && widget->windowHandle() && widget->windowHandle()->isExposed();
  }
  // Class turns with the X server's events between them, both windows drawn, until `done`.
  bool settle(const std::function<bool()>& done) {
    return until([&] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      teacher_window.driver->draw();
      student_window.driver->draw();
      return done();
    });
  }
  // The teacher's element's bounds in the window as last drawn.
  gui::Bounds teacher_bounds(const char* name, std::uint64_t index) {
    teacher_window.driver->draw();
    const auto b = teacher_window.driver->bounds(gui::ElementId(name, index));
    EXPECT_TRUE(b) << name << " " << index;
    return b.value_or(gui::Bounds{});
  }
  // A press and release without a move at the middle of `b`, as the pointer gives it.
  void press(const gui::Bounds& b) {
    ASSERT_EQ(native::post_drag(teacher_x, b.origin.x + b.size.width / 2,
                                b.origin.y + b.size.height / 2, 0, 0),
              std::nullopt);
  }
  std::uint64_t position(const cloud_scene::testing::Side& side, const scene::Id& id) {
    const auto& objects = app.read(side.board).model.doc.objects;
    return static_cast<std::uint64_t>(std::ranges::find(objects, id, &scene::SceneObject::id) -
                                      objects.begin());
  }
  bool minimised_on(const cloud_scene::testing::Side& side, const scene::Id& id) {
    const scene::Board& b = app.read(side.board);
    return std::ranges::count(b.minimized, id) == 1 &&
           std::ranges::count(b.model.doc.hidden, id) == 1;
  }
  void shot(const char* name) {
    for (int i = 0; i < 20; ++i) {
      teacher_window.driver->draw();
      student_window.driver->draw();
      app.run_until_idle();
      QCoreApplication::processEvents();
    }
    testing_support::x_screen(x.display(), 1840, 720)
        .save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/" + name + ".png"));
  }

  std::intptr_t teacher_x = 0;
};

TEST_F(MaterialWindowsOnX, TheTeachersPointerMovesMinimisesAndRestoresAWindowForTheStudent) {
  ASSERT_TRUE(x.ready());
  ASSERT_NO_FATAL_FAILURE(add_two());
  ASSERT_TRUE(both_show_materials());
  // The lower of the two windows, so that its restore has something to rise above.
  const scene::Id id = first;
  ASSERT_LT(position(teach, id), position(teach, second));
  const scene::Rect start = frame_of(teach, id);

  // Dragged by its title: the student's board places it where the teacher let go.
  const gui::Bounds before = teacher_bounds("material-frame", position(teach, id));
  ASSERT_EQ(native::post_drag(teacher_x, before.origin.x + 40, before.origin.y + 10, 60, 200),
            std::nullopt);
  const float z = app.read(teach.board).model.zoom;
  const scene::Vec2 moved{start.position.x + 60 / z, start.position.y + 200 / z};
  ASSERT_TRUE(settle([&] {
    const scene::Rect there = frame_of(learn, id);
    return std::abs(there.position.x - moved.x) < 0.5f &&
           std::abs(there.position.y - moved.y) < 0.5f &&
           app.read(teach.scene).replica.local_placements.empty();
  })) << "teacher "
      << frame_of(teach, id).position.x << "," << frame_of(teach, id).position.y << " student "
      << frame_of(learn, id).position.x << "," << frame_of(learn, id).position.y;
  EXPECT_EQ(frame_of(learn, id).size.x, start.size.x) << "a move resized the window";

  // Minimised from its title bar: gone from both boards into the strip, ink and all.
  press(teacher_bounds("material-minimize", position(teach, id)));
  ASSERT_TRUE(settle([&] {
    return minimised_on(teach, id) && minimised_on(learn, id) &&
           app.read(teach.scene).replica.minimize_requests.empty();
  })) << app.read(teach.board).notice;
  EXPECT_FALSE(minimised_on(learn, second));
  EXPECT_TRUE(student_window.driver->bounds(gui::ElementId("minimized", 0)))
      << "the student's strip lacks the window";
  shot("material-window-minimised");

  // Restored from the teacher's strip: back for the student on top of the other, where it was
  // moved, and the teacher's selection.
  press(teacher_bounds("minimized", 0));
  ASSERT_TRUE(settle([&] {
    return !minimised_on(teach, id) && !minimised_on(learn, id) &&
           position(learn, id) > position(learn, second) &&
           app.read(teach.scene).replica.minimize_requests.empty();
  })) << app.read(teach.board).notice;
  EXPECT_EQ(app.read(teach.board).model.selection, std::vector<scene::Id>{id});
  EXPECT_NEAR(frame_of(learn, id).position.y, moved.y, 0.5f);
  EXPECT_FALSE(teacher_window.driver->bounds(gui::ElementId("minimized-bars")));
  shot("material-window-restored");
}

}  // namespace
}  // namespace classroom::testing
