/*
 * Builds the pair of windows on top of the shared class's own setup. open_board makes each side's
 * media session, view and window and hands the view's board back to that side; SetUp then attaches
 * the side's cloud scene to the view, applies a teacher or student room record and starts a test
 * driver. The helpers press and paste through those drivers, and turn the class with until until
 * the result has reached the other side. Views and scenes are entities of the one app, so they are
 * read and updated through it, and the drivers are dropped before the base tears down.
 */
#pragma once
// Two classroom windows in one class, teacher and student, each over its board and shared board
// view joined to the local classroom service through the live room's board slots.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cmath>
#include <optional>

#include "classroom_fixture.hpp"
#include "cloud_scene/shared_class.hpp"
#include "desktop/cloud_scene/courseware_lines.hpp"
#include "desktop/room/board_slots.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace classroom::testing {

// Fixture for tests that need both ends of a class. The base supplies app, the two sides teach and
// learn, and until; this class adds one Window for each side.
class ClassroomClass : public cloud_scene::testing::SharedClass {
 protected:
  // What one side's window consists of. The driver is optional because it can be built only once
  // the handle exists, and because TearDown has to drop it early.
  struct Window {
    gui::Entity<call_session::MediaSession> media;
    gui::Entity<ClassroomView> view;
    gui::WindowHandle<ClassroomView> handle;
    std::optional<gui::TestDriver> driver;
  };

  // SetUp relies on this having filled in the side's Window. The side is told apart by address:
  // &teach gets teacher_window, any other side gets student_window.
  void open_board(cloud_scene::testing::Side& side, const gui::WindowOptions& o) override {
    Window& w = &side == &teach ? teacher_window : student_window;
    w.media = app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
      call_session::MediaServices services;
      services.beep = [] {};
      return call_session::MediaSession(cx, std::move(services));
    });
    // The root view is created inside the open callback, which also keeps its entity in w.view;
    // side.board below is read from that view, so it must come after this call.
    w.handle = app.open_window<ClassroomView>(o, [&](gui::Window&, gui::App& a) {
      w.view = a.new_entity<ClassroomView>(
          [&](ClassroomView::Cx& cx) { return ClassroomView("共享白板课", w.media, cx); });
      return w.view;
    });
    side.board = app.read(w.view).board;
  }

  void SetUp() override {
    SharedClass::SetUp();
    // A fatal assertion in the base's SetUp returns only from that function, so it is checked here
    // before the sides are used.
    if (HasFatalFailure()) return;
    // The student record allows operation and the microphone, so the two records differ only in
    // what teacher() adds on top: the teacher role, screen sharing, ending the class and the hand
    // state.
    for (auto [w, side, record] :
         {std::tuple{&teacher_window, &teach, classroom::testing::teacher()},
          std::tuple{&student_window, &learn, classroom::testing::student(true, true)}}) {
      const gui::Entity<cloud_scene::CloudScene> scene = side->scene;
      SharedBoardLink link = room::board_slots(scene.downgrade());
      // Replaces the slot from board_slots: the request is put on this side's replica, then the
      // listed objects are synced within the same update.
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
      // The driver comes last, when the view already has its cloud scene and room state.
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
    // Index 1 is the second material window, so this waits for two materials. Both windows are
    // drawn in each round because bounds are looked up in a drawn frame.
    return until([&] {
      teacher_window.driver->draw();
      student_window.driver->draw();
      return teacher_window.driver->bounds(gui::ElementId("material-frame", 1)) &&
             student_window.driver->bounds(gui::ElementId("material-frame", 1));
    });
  }
  // The object's frame in board units; an id the board does not hold gives a default Rect.
  scene::Rect frame_of(const cloud_scene::testing::Side& side, const scene::Id& id) {
    const scene::SceneObject* o = app.read(side.board).model.doc.get(id);
    return o ? o->frame : scene::Rect{};
  }
  // Drags the window's title and its bottom-right handle, then presses minimise.
  void press_window(Window& w, std::uint64_t index) {
    // Works for either role, so it asserts only that the frame is there, never that it moved. The
    // frame is looked up again after the title drag, since a teacher's window has moved by 50, 30
    // and a student's has not.
    gui::TestDriver& d = *w.driver;
    d.draw();
    const auto frame = d.bounds(gui::ElementId("material-frame", index));
    ASSERT_TRUE(frame);
    const gui::Point title{frame->origin.x + 40, frame->origin.y + 10};
    d.drag(title, {title.x + 50, title.y + 30});
    d.draw();
    const auto moved = d.bounds(gui::ElementId("material-frame", index));
    ASSERT_TRUE(moved);
    // One pixel outside the frame's corner, where the resize handle is grabbed.
    const gui::Point corner{moved->right() + 1, moved->bottom() + 1};
    d.drag(corner, {corner.x + 40, corner.y + 30});
    d.draw();
    (void)d.click(gui::ElementId("material-minimize", index));
    // The click's result is dropped on purpose: a student's window has no minimise button to hit.
    d.draw();
  }

  // The shared material whose title starts so, as the student's view lists it.
  const control::scene_replica::ListedObject* student_listed(std::string_view prefix) {
    // The pointer goes into the scene's own list, so use it at once and look it up again after
    // turning the class. Null when no title matches.
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (o.title.starts_with(prefix)) return &o;
    return nullptr;
  }

  // The PNG on the clipboard and Ctrl+V with the pointer 200, 150 into the teacher's board; the
  // board point under the pointer.
  gui::Point paste_on_teacher(const QByteArray& png) {
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
    workspace::paste::set_paste_point({});
    gui::TestDriver& td = *teacher_window.driver;
    td.draw();
    const gui::Bounds area = *td.bounds(gui::ElementId("object-board"));
    const gui::Point pointer{area.origin.x + 200, area.origin.y + 150};
    // Focus and pointer are set before the key press: the key goes to the focused board, the
    // pointer gives the place.
    EXPECT_TRUE(td.focus(gui::ElementId("object-board")));
    td.mouse_move(pointer);
    td.key_down("v", {.control = true});
    const scene::Board& b = app.read(teach.board);
    return workspace::paste::to_board_point(
        {pointer.x - b.bounds.origin.x, pointer.y - b.bounds.origin.y},
        {b.model.pan.x, b.model.pan.y}, b.model.zoom);
  }
  // Turns until the student's board holds the pasted picture, decoded, at the teacher's frame,
  // fitted to the picture's aspect (`aspect`) and saved; its frame.
  std::optional<scene::Rect> pasted_on_both(float aspect) {
    // The height is tested before the division. For 16:9 the ratio must lie within 0.01 of 1.778,
    // and an empty local_placements means that the teacher's placement is no longer waiting to be
    // saved.
    const bool arrived = until([&] {
      const auto* o = student_listed("粘贴图片");
      if (!o || !app.read(learn.scene).images.contains(o->source_id)) return false;
      const auto* t = app.read(teach.board).model.doc.get(o->id);
      const auto* s = app.read(learn.board).model.doc.get(o->id);
      return t && s && t->frame == s->frame && t->frame.size.y > 0 &&
             std::abs(t->frame.size.x / t->frame.size.y - aspect) < 0.01f &&
             app.read(teach.scene).replica.local_placements.empty();
    });
    if (!arrived) return std::nullopt;
    return app.read(learn.board).model.doc.get(student_listed("粘贴图片")->id)->frame;
  }

  Window teacher_window, student_window;
};

// Encodes in memory; the buffer writes into out, which is declared first so that it outlives the
// buffer.
inline QByteArray png_of(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

}  // namespace classroom::testing
