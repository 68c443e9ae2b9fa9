#pragma once
// The live-room board script with both boards as windows on an X server: after every settled
// step the server's screen is read back, kept as a picture, and the two windows show the same
// pixels at the middle of every shared object, which differ from the empty board.
#include <QCoreApplication>
#include <QImage>
#include <set>

#include <fmt/format.h>

#include "board_script.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_screen.hpp"

namespace cloud_scene::testing {

class BoardScriptShots : public BoardScript {
 protected:
  static constexpr float kStudentWindowX = 920;
  virtual Display* display() = 0;
  QImage screen() {
    draw_windows(true);
    for (int i = 0; i < 20; ++i) {
      app.run_until_idle();
      QCoreApplication::processEvents();
    }
    return testing_support::x_screen(display(), 1840, 720);
  }
  QPoint on_screen(const Side& side, scene::Vec2 p, float window_x) {
    const scene::Board& b = app.read(side.board);
    return {static_cast<int>(window_x + p.x * b.model.zoom + b.model.pan.x + b.bounds.origin.x),
            static_cast<int>(p.y * b.model.zoom + b.model.pan.y + b.bounds.origin.y)};
  }
  static bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
  }
  void settled_step(std::uint64_t step) override {
    const QImage shot = screen();
    shot.save(QString::fromStdString(
        fmt::format("{}/board-script-{}-{}.png", PELU_BINARY_DIR, list, step)));
    ++shots;
    // The empty board, left of everything the script places.
    const QColor empty = shot.pixelColor(on_screen(teach, {20, 640}, 0));
    for (const auto& [id, frame] : shown(teach)) {
      const scene::Vec2 middle{frame.position.x + frame.size.x * 0.5f,
                               frame.position.y + frame.size.y * 0.5f};
      const QPoint at_teacher = on_screen(teach, middle, 0),
                   at_student = on_screen(learn, middle, kStudentWindowX);
      if (!shot.rect().contains(at_teacher) || !shot.rect().contains(at_student)) continue;
      const QColor a = shot.pixelColor(at_teacher), b = shot.pixelColor(at_student);
      if (!apart.contains(step)) {
        EXPECT_TRUE(near(a, b)) << "step " << step << ", object " << id.to_string() << ": teacher "
                                << a.name().toStdString() << ", student " << b.name().toStdString();
      }
      EXPECT_FALSE(near(a, empty))
          << "step " << step << ", object " << id.to_string() << " not drawn";
    }
  }
  std::string list;
  int shots = 0;
  // Steps after which the teacher's board shows what is its own on purpose.
  std::set<std::uint64_t> apart;
};

}  // namespace cloud_scene::testing
