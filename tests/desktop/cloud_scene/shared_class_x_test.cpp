// The two shared boards as top-level windows on a private X server: the shared picture's
// placeholder at its shared frame in both windows, read back from the server's screen, and after
// the teacher's move the new frame; a picture the teacher sends, in its colour on both; what
// teacher and student write and erase, at the same pixels in both windows; and the page of a
// shared PDF the teacher turns to, in its colour on both.
#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "ink_records.hpp"

#include "shared_text.hpp"
#include "support/pdf_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_screen.hpp"

namespace cloud_scene::testing {
namespace {

class SharedClassOnX : public testing_support::OnX, public SharedText {
 protected:
  // The whole screen as the server holds it.
  // The screen once two grabs in a row agree: on a loaded machine the X server may show a
  // window's frame some turns after it was drawn.
  QImage screen() {
    draw_windows(true);
    QImage last;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      for (int i = 0; i < 20; ++i) {
        app.run_until_idle();
        QCoreApplication::processEvents();
      }
      QImage shot = testing_support::x_screen(x.display(), 1840, 720);
      if (shot == last || std::chrono::steady_clock::now() > deadline) return shot;
      last = std::move(shot);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool shows_points(const Side& side, const Uuid& id) {
    const auto* o = app.read(side.board).model.doc.get(id);
    const auto* ink = o ? o->as<scene::InkContent>() : nullptr;
    return ink && ink->points;
  }
  // The screen pixel of a board point on one side.
  QPoint on_screen(const Side& side, scene::Vec2 p, float window_x) {
    const scene::Board& b = app.read(side.board);
    return {static_cast<int>(window_x + p.x * b.model.zoom + b.model.pan.x + b.bounds.origin.x),
            static_cast<int>(p.y * b.model.zoom + b.model.pan.y + b.bounds.origin.y)};
  }
  // The placeholder differs from the empty board inside the frame and not just outside it.
  bool shows_frame(const QImage& shot, const Side& side, float window_x, scene::Rect frame) {
    const QPoint inside = on_screen(
        side, {frame.position.x + frame.size.x * 0.5f, frame.position.y + frame.size.y * 0.5f},
        window_x);
    const QPoint outside =
        on_screen(side, {frame.position.x - 12, frame.position.y + frame.size.y * 0.5f}, window_x);
    return shot.pixel(inside) != shot.pixel(outside);
  }
};

TEST_F(SharedClassOnX, BothWindowsShowThePlaceholderAtItsSharedFrameAndThenTheMove) {
  ASSERT_TRUE(x.ready());
  ASSERT_NO_FATAL_FAILURE(add_two());
  QImage shot = screen();
  shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-boards.png"));
  const scene::Rect placed = scene::make_rect(40, 40, 200, 150);
  EXPECT_TRUE(shows_frame(shot, teach, 0, placed));
  EXPECT_TRUE(shows_frame(shot, learn, 920, placed));

  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.replica.set_local_placement(first, model::board::Placement{{}, 520, 400, 200, 150, 0});
    s.sync_listed_objects(cx);
  });
  ASSERT_TRUE(until([&] { return student_shows(400); }));
  shot = screen();
  shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-boards-moved.png"));
  const scene::Rect moved = scene::make_rect(520, 400, 200, 150);
  for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
    EXPECT_TRUE(shows_frame(shot, *side, at, moved));
    EXPECT_FALSE(shows_frame(shot, *side, at, placed));  // the old place is empty board again
  }
}

TEST_F(SharedClassOnX, APictureTheTeacherSendsShowsInItsColourInBothWindows) {
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  TempFolder folder;
  const auto path = folder.path() / "绿.png";
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(QColor(20, 170, 60));
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(path, scene::Vec2{80, 90}, cx);
  });
  ASSERT_TRUE(until([&] {
    return !app.read(learn.scene).images.empty() && !app.read(teach.scene).images.empty() &&
           same_boards(1);
  }));
  const QImage shot = screen();
  shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-picture.png"));
  const scene::Rect frame = shown(learn).at(0).second;
  const scene::Vec2 middle{frame.position.x + frame.size.x * 0.5f,
                           frame.position.y + frame.size.y * 0.5f};
  for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
    const QColor seen = shot.pixelColor(on_screen(*side, middle, at));
    EXPECT_NEAR(seen.red(), 20, 12);
    EXPECT_NEAR(seen.green(), 170, 12);
    EXPECT_NEAR(seen.blue(), 60, 12);
  }
}

TEST_F(SharedClassOnX, AStrokeOfTheTeacherIsInBothWindowsAtTheSamePixels) {
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(
      until([&] { return app.read(teach.scene).ink.enabled && app.read(learn.scene).room; }));
  const Uuid id = Uuid::new_v4();
  const ink::Placement p{{}, 200, 300, 300, 40, 0};
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.ink.pending[id] = ink::testing::line_stroke(id, p);
    s.ink.changes[id] = ink::PendingChange::move(p);
    s.flush_ink_uploads(cx);
  });
  ASSERT_TRUE(until([&] {
    const auto* o = app.read(learn.board).model.doc.get(id);
    return o && o->as<scene::InkContent>() && app.read(teach.scene).ink.pending.empty();
  }));
  const QImage shot = screen();
  shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-stroke.png"));
  for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
    const QPoint on = on_screen(*side, {350, 320}, at);
    const QPoint above = on_screen(*side, {350, 296}, at);
    const QColor ink(shot.pixel(on));
    EXPECT_NE(shot.pixel(on), shot.pixel(above)) << at;
    EXPECT_GT(ink.red(), ink.blue()) << at;  // the pen's warm colour
  }
  EXPECT_EQ(shot.pixel(on_screen(teach, {350, 320}, 0)),
            shot.pixel(on_screen(learn, {350, 320}, 920)));
}

// The student is dropped while it draws one stroke and the teacher another: once it rejoined,
// both strokes lie at the same pixels in both windows.
TEST_F(SharedClassOnX, StrokesDrawnAcrossAStudentsRejoinLookTheSameInBothWindows) {
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(joined());
  const auto stroke_on = [&](Side& side, const Uuid& id, const ink::Placement& p) {
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.ink.pending[id] = ink::testing::line_stroke(id, p);
      s.ink.changes[id] = ink::PendingChange::move(p);
      s.flush_ink_uploads(cx);
    });
  };
  const Uuid yours = Uuid::new_v4(), mine = Uuid::new_v4();
  const auto before = learn.room->state().connectionId;
  stroke_on(learn, yours, {{}, 150, 200, 300, 40, 0});
  EXPECT_TRUE(cut_while(
      learn,
      [&] {
        stroke_on(teach, mine, {{}, 150, 450, 300, 40, 0});
      },
      [&] {
        return learn.room->state().connectionId != before && idle(learn) && idle(teach) &&
               board_ink(teach) == 3 && board_ink(learn) == 3 && shows_points(learn, mine) &&
               shows_points(teach, yours);
      }))
      << debug(learn);
  const QImage shot = screen();
  shot.save(
      QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-strokes-after-rejoin.png"));
  for (float y : {220.0f, 470.0f}) {
    for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
      const QColor ink(shot.pixel(on_screen(*side, {300, y}, at)));
      EXPECT_NE(shot.pixel(on_screen(*side, {300, y}, at)),
                shot.pixel(on_screen(*side, {300, y - 24}, at)))
          << at << " " << y;
      EXPECT_GT(ink.red(), ink.blue()) << at << " " << y;
    }
    EXPECT_EQ(shot.pixel(on_screen(teach, {300, y}, 0)),
              shot.pixel(on_screen(learn, {300, y}, 920)))
        << y;
  }
}

// The student writes a text and draws a stroke; the teacher writes a text and erases the middle
// of the student's stroke. Both windows show both texts and the two pieces at the same pixels,
// and the board's background where the stroke was erased.
TEST_F(SharedClassOnX, TextsAndAnErasureOfBothSidesLookTheSameInBothWindows) {
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(joined());
  const Uuid yours = write(learn, 100, 120, "学生写的字");
  const Uuid mine = write(teach, 100, 480, "老师写的字");
  learn.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(300, 330);
    for (int i = 1; i <= 40; ++i) b.model.pointer_move(300 + 10.0f * i, 330);
    b.model.finish_gesture();
  });
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  ASSERT_TRUE(until([&] {
    return text_on(teach, yours) && text_on(learn, mine) && texts_settled(learn) &&
           texts_settled(teach) && idle(learn) && board_ink(teach) == 2;
  })) << text_debug(learn)
      << debug(learn);
  teach.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    const scene::Erasable all = [](const scene::Id&) { return true; };
    b.model.set_tool(scene::Tool::Eraser);
    b.model.pointer_down(500, 300);
    b.model.erase_to(500, 300, all);
    b.model.erase_to(500, 360, all);
    b.model.finish_gesture();
  });
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  ASSERT_TRUE(until([&] { return idle(teach) && board_ink(learn) == 3 && board_ink(teach) == 3; }))
      << debug(teach) << debug(learn);
  for (Side* side : {&teach, &learn}) {
    side->board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      b.model.selection.clear();
      b.model.picked.reset();
      b.model.set_tool(scene::Tool::Select);
      cx.notify();
    });
  }
  const QImage shot = screen();
  shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-texts-and-erasure.png"));
  const QRgb background = shot.pixel(on_screen(teach, {700, 640}, 0));
  for (const Uuid& id : {yours, mine}) {
    const scene::Rect f = app.read(teach.board).model.doc.get(id)->frame;
    EXPECT_EQ(f, app.read(learn.board).model.doc.get(id)->frame);
    int inked = 0, differing = 0;
    for (float y = f.position.y; y < f.position.y + f.size.y; y += 2) {
      for (float px = f.position.x; px < f.position.x + f.size.x; px += 2) {
        const QRgb a = shot.pixel(on_screen(teach, {px, y}, 0));
        const QRgb b = shot.pixel(on_screen(learn, {px, y}, 920));
        if (a != background) ++inked;
        if (a != b) ++differing;
      }
    }
    EXPECT_GT(inked, 20) << "the text's glyphs";
    EXPECT_LE(differing, inked / 20) << "the same pixels in both windows";
  }
  for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
    EXPECT_NE(shot.pixel(on_screen(*side, {350, 330}, at)), background) << at;  // the left piece
    EXPECT_NE(shot.pixel(on_screen(*side, {650, 330}, at)), background) << at;  // the right piece
    EXPECT_EQ(shot.pixel(on_screen(*side, {500, 330}, at)), background) << at;  // erased
  }
}

// The teacher turns a shared PDF two pages on: the student's window shows that page's colour, as
// the teacher's does, through the committed reading view.
TEST_F(SharedClassOnX, ATeachersPdfPageTurnShowsThatPageInBothWindows) {
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  TempFolder folder;
  const auto path = folder.path() / "三色.pdf";
  const std::vector<QColor> colours{QColor(200, 30, 30), QColor(30, 160, 40), QColor(30, 50, 200)};
  std::vector<test_pdf::Rgb> fills;
  for (const QColor& c : colours) fills.push_back({c.redF(), c.greenF(), c.blueF()});
  const auto bytes = test_pdf::filled(fills, 600, 760);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(path, scene::Vec2{80, 60}, cx);
  });
  ASSERT_TRUE(until([&] {
    return !app.read(learn.scene).pdf_pages.empty() && !app.read(teach.scene).pdf_pages.empty() &&
           same_boards(1) && app.read(teach.board).pdf_page_info(shown(teach).at(0).first);
  }));
  const Uuid book = shown(learn).at(0).first;
  // Both windows show `page`'s colour in the middle of the PDF (its pages render in the
  // background).
  const auto both_show = [&](std::size_t page, const char* file) {
    QImage shot;
    for (int i = 0; i < 60; ++i) {
      turn();
      shot = screen();
      bool alike = true;
      for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
        const scene::Rect frame = app.read(side->board).model.doc.get(book)->frame;
        const QColor seen = shot.pixelColor(on_screen(
            *side, {frame.position.x + frame.size.x * 0.5f, frame.position.y + frame.size.y * 0.5f},
            at));
        alike = alike && std::abs(seen.red() - colours[page].red()) <= 16 &&
                std::abs(seen.green() - colours[page].green()) <= 16 &&
                std::abs(seen.blue() - colours[page].blue()) <= 16;
      }
      if (alike) break;
    }
    shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/" + file));
    for (auto [side, at] : {std::pair{&teach, 0.0f}, std::pair{&learn, 920.0f}}) {
      const scene::Rect frame = app.read(side->board).model.doc.get(book)->frame;
      const QColor seen = shot.pixelColor(on_screen(
          *side, {frame.position.x + frame.size.x * 0.5f, frame.position.y + frame.size.y * 0.5f},
          at));
      EXPECT_NEAR(seen.red(), colours[page].red(), 16)
          << file << (side == &teach ? " teacher" : " student");
      EXPECT_NEAR(seen.green(), colours[page].green(), 16)
          << file << (side == &teach ? " teacher" : " student");
      EXPECT_NEAR(seen.blue(), colours[page].blue(), 16)
          << file << (side == &teach ? " teacher" : " student");
    }
  };
  both_show(0, "shared-pdf.png");
  teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.reading().turn_pdf_page(b, book, 2, cx);
  });
  both_show(2, "shared-pdf-turned.png");
  const auto views = learn.scene.update(
      app, [](CloudScene& s, CloudScene::Cx& cx) { return s.board_reading_views(cx); });
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].page, 2u);
}

}  // namespace
}  // namespace cloud_scene::testing
