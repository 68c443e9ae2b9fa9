// The two classroom windows of one class as top-level windows on a private X server: a
// screenshot the teacher pastes with Ctrl+V, in its colour in both windows at the same board
// place, read back from the server's screen.
#include <QCoreApplication>

#include "classroom_class.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_screen.hpp"

namespace classroom::testing {
namespace {

class ClassroomClassOnX : public testing_support::OnX, public ClassroomClass {
 protected:
  // The whole screen as the server holds it, once both windows have put their frames there.
  QImage screen() {
    for (Window* w : {&teacher_window, &student_window}) {
      (void)app.update_window(w->handle, [](gui::Window& win, gui::App& a) {
        win.refresh();
        win.draw(a);
      });
    }
    for (int i = 0; i < 20; ++i) {
      app.run_until_idle();
      QCoreApplication::processEvents();
    }
    return testing_support::x_screen(x.display(), 1840, 720);
  }
  // The screen pixel of a board point in a window placed at `window_x`.
  QPoint on_screen(const cloud_scene::testing::Side& side, scene::Vec2 p, float window_x) {
    const scene::Board& b = app.read(side.board);
    return {static_cast<int>(window_x + p.x * b.model.zoom + b.model.pan.x + b.bounds.origin.x),
            static_cast<int>(p.y * b.model.zoom + b.model.pan.y + b.bounds.origin.y)};
  }
};

TEST_F(ClassroomClassOnX, AScreenshotPastedByTheTeacherShowsInItsColourInBothWindows) {
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  QImage shot(960, 540, QImage::Format_RGB32);
  shot.fill(QColor(230, 140, 20));
  (void)paste_on_teacher(png_of(shot));
  const auto frame = pasted_on_both(16.0f / 9.0f);
  ASSERT_TRUE(frame) << app.read(teach.board).notice;
  // The teacher's own board draws its copy as well.
  ASSERT_TRUE(until([&] {
    return app.read(teach.scene).images.contains(student_listed("粘贴图片")->source_id);
  }));
  const QImage seen = screen();
  seen.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/pasted-screenshot.png"));
  const scene::Vec2 middle{frame->position.x + frame->size.x * 0.5f,
                           frame->position.y + frame->size.y * 0.5f};
  for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
    const QColor pixel = seen.pixelColor(on_screen(*side, middle, at));
    EXPECT_NEAR(pixel.red(), 230, 12) << at;
    EXPECT_NEAR(pixel.green(), 140, 12) << at;
    EXPECT_NEAR(pixel.blue(), 20, 12) << at;
  }
}

}  // namespace
}  // namespace classroom::testing
