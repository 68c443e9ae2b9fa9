/*
 * Times a picture's way from a teacher's classroom window to a student's board, once pasted with
 * Ctrl+V and once handed to the scene as a file. Both ends live in one app against one local
 * service: the class pair asks a callback for each side's board, and the teaching scene is then
 * attached to the teacher's window. The two ways take turns, and each run waits until the
 * student's scene holds one more picture. The result has both medians and the median of the
 * per-round ratios, or default values if the class cannot be made or a picture does not arrive.
 */
#include "paste_to_student.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "board_window.hpp"
#include "class_pair.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/room/board_slots.hpp"
#include "desktop/workspace/paste/paste_input.hpp"
#include "rounds.hpp"

namespace paste_bench {

namespace {

using cloud_scene::CloudScene;

// The teacher's classroom window as the live room shows it: a connected teacher's class state
// and the shared board's slots.
struct TeacherWindow {
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<classroom::ClassroomView> view;
  gui::WindowHandle<classroom::ClassroomView> handle;
};

}  // namespace

// Needs a running QGuiApplication, because each paste goes through the system clipboard.
PasteToStudent paste_to_student(const QByteArray& png, int rounds) {
  testing_support::LocalService service(std::vector<std::string>{});
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  TeacherWindow teacher;
  gui::WindowHandle<scene::Board> student_window;
  // Called with the side to build. Besides returning that side's board, it fills `teacher` or
  // `student_window`, which the rounds and the closing steps use.
  auto pair = bench::ClassPair::make(app, service, [&](bool is_teacher, gui::App& a) {
    if (!is_teacher) {
      gui::Entity<scene::Board> board;
      student_window = board_bench::open_board_window(a, board);
      return board;
    }
    teacher.media =
        a.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
          return call_session::MediaSession(cx, call_session::MediaServices{});
        });
    gui::WindowOptions o;
    o.size = {1300, 900};
    teacher.handle = a.open_window<classroom::ClassroomView>(o, [&](gui::Window&, gui::App& w) {
      teacher.view = w.new_entity<classroom::ClassroomView>([&](classroom::ClassroomView::Cx& cx) {
        return classroom::ClassroomView("课堂", teacher.media, cx);
      });
      return teacher.view;
    });
    a.run_until_parked();
    return a.read(teacher.view).board;
  });
  if (!pair) return {};
  const gui::Entity<CloudScene> scene = pair->teach.scene;
  classroom::SharedBoardLink link = room::board_slots(scene.downgrade());
  // The slots come from the room's own code. Only `state` is replaced, by one that reads the
  // teacher flag from the scene at each call.
  link.state = [scene](const gui::App& a) {
    classroom::SharedBoardState s;
    s.is_teacher = a.read(scene).teacher;
    return s;
  };
  teacher.view.update(app, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& cx) {
    workspace::room::ClassroomRoomState s;
    s.connected = s.is_teacher = s.shared_room = s.room_live = s.operation_allowed =
        s.can_write_board = true;
    v.apply_room_state(s, cx);
    v.attach_cloud(scene, std::move(link), cx);
  });
  gui::TestDriver driver(app, teacher.handle);
  // The board must have been drawn once, since the rounds look up its bounds to place the mouse.
  driver.draw();
  workspace::paste::set_paste_point({});

  TempFolder files;
  const auto file = files.path() / "截图.png";
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // round sends it. It holds the same bytes as the clipboard.
  std::ofstream(file, std::ios::binary).write(png.constData(), png.size());
  // Once set, it stays set: later runs return at once, and their times are dropped below.
  bool lost = false;
  // Each run ends once the student holds one more decoded picture and its board has painted.
  const auto reaches_student = [&](const std::function<void()>& start) {
    if (lost) return;
    // Pictures pile up over the rounds, so a run compares with the count at its own start: with 4
    // held before, it waits for a fifth.
    const std::size_t before = app.read(pair->learn.scene).images.size();
    start();
    if (!pair->until([&] { return app.read(pair->learn.scene).images.size() > before; })) {
      std::fprintf(stderr, "the picture never reached the student\n");
      lost = true;
    }
    app.run_until_parked();
  };
  const auto times = bench::interleaved_seconds(
      rounds, {[&] {
                 reaches_student([&] {
                   // The clipboard takes ownership of the data, so each round makes a new object
                   // and does not delete it.
                   auto* data = new QMimeData;
                   data->setData("image/png", png);
                   QGuiApplication::clipboard()->setMimeData(data);
                   // The key goes to the focused board, with the mouse over its middle. These
                   // steps sit inside the timed run and count towards the paste.
                   driver.focus(gui::ElementId("object-board"));
                   driver.mouse_move(driver.bounds(gui::ElementId("object-board"))->center());
                   driver.key_down("v", {.control = true});
                 });
               },
               [&] {
                 reaches_student([&] {
                   scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
                     // Skips the clipboard and the key, so the ratio shows what pasting adds to a
                     // plain send.
                     s.send_local_file(file, std::nullopt, cx);
                   });
                 });
               }});
  PasteToStudent out;
  if (!lost) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < times[0].size(); ++r) ratios.push_back(times[0][r] / times[1][r]);
    // The order must match the struct's fields: paste and send in milliseconds, then the ratio.
    out = {bench::median(times[0]) * 1000, bench::median(times[1]) * 1000, bench::median(ratios)};
  }
  // The pair goes first, then the windows, and the last pending work runs while the app and the
  // service still exist.
  pair.reset();
  app.close_window(student_window);
  app.close_window(teacher.handle);
  app.run_until_idle();
  return out;
}

}  // namespace paste_bench
