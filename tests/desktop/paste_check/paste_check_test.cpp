// The paste stage on a real classroom window offscreen, through the real clipboard: the text at
// the pointer at any pan and zoom with plain line breaks, the paste into an open text box, and
// the user's clipboard (every format, or empty) and paste pointer given back after a pass and
// after a failure right after the paste. Also the room checks' test picture.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "classroom/classroom_fixture.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/paste_check/paste_check.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace paste_check {
namespace {

namespace paste = workspace::paste;
using classroom::testing::ClassroomFixture;

constexpr const char* kOwnFormat = "application/x-pelu-lesson-note";

struct PasteStage : ClassroomFixture {
  PasteStage() {
    push(classroom::testing::teacher());
    d().draw();
  }
  // The stage as the smoke awaits it: its failure sentence, if any.
  std::optional<std::string> run_stage() {
    std::optional<std::string> failure;
    bool done = false;
    check_support::Waits waits(app);
    app.foreground()
        .spawn([&]() -> gui::Task<void> {
          try {
            co_await run_classroom_paste(app, handle, view, waits);
          } catch (check_support::CheckFailure& f) {
            failure = f.sentence;
          }
          done = true;
        })
        .detach();
    for (int i = 0; i < 200 && !done; ++i) app.run_until_parked();
    EXPECT_TRUE(done);
    return failure;
  }
  std::vector<const scene::SceneObject*> texts() const {
    std::vector<const scene::SceneObject*> out;
    for (const auto& o : board().model.doc.objects)
      if (o.as<scene::TextContent>()) out.push_back(&o);
    return out;
  }
};

void set_user_clipboard(bool empty) {
  if (empty) {
    QGuiApplication::clipboard()->clear();
    return;
  }
  auto* data = new QMimeData;
  data->setText("老师的备课笔记");
  data->setData(kOwnFormat, QByteArray("lesson 7", 8));
  QGuiApplication::clipboard()->setMimeData(data);
}

TEST(PasteStage, TextAtThePointerAtAnyPanAndZoomAndClipboardAndPointerGivenBack) {
  const struct {
    const char* name;
    scene::Vec2 pan;
    float zoom;
    bool empty_clipboard;
  } cases[] = {{"plain view", {0, 0}, 1, false}, {"panned and zoomed", {-200, -100}, 1.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PasteStage s;
    set_user_clipboard(c.empty_clipboard);
    paste::set_paste_point({paste::PastePointOverride::Mode::Nowhere, {}});
    s.app.update(s.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
      // As the volume stage leaves it: the pen in hand.
      b.model.set_tool(scene::Tool::Pen);
      b.model.pan = c.pan;
      b.model.zoom = c.zoom;
      cx.notify();
    });
    s.d().draw();
    // Offscreen, the new text box does not get the keyboard (the smoke on X proves that step):
    // the stage may end there, after the paste on the board.
    const auto failure = s.run_stage();
    if (failure) {
      EXPECT_NE(failure->find("the text box did not take the paste"), std::string::npos);
    }

    const auto texts = s.texts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0]->as<scene::TextContent>()->text, kBoardText);
    // The board point under (320, 260) from the board's origin.
    EXPECT_LT(std::abs(texts[0]->frame.position.x - (320 - c.pan.x) / c.zoom), 1);
    EXPECT_LT(std::abs(texts[0]->frame.position.y - (260 - c.pan.y) / c.zoom), 1);

    EXPECT_EQ(paste::paste_point_override().mode, paste::PastePointOverride::Mode::Nowhere);
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    if (c.empty_clipboard) {
      EXPECT_TRUE(!now || now->formats().isEmpty()) << now->text().toStdString();
    } else {
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->text().toStdString(), "老师的备课笔记");
      EXPECT_EQ(now->data(kOwnFormat), QByteArray("lesson 7", 8));
    }
  }
}

// A failure right after the paste still gives both back before the stage's caller hears of it.
TEST(PasteStage, FailureAfterThePasteGivesBackClipboardAndPointer) {
  PasteStage s;
  set_user_clipboard(false);
  paste::set_paste_point({paste::PastePointOverride::Mode::At, {5, 6}});
  s.app.update(s.v().board,
               [&](scene::Board& b, scene::Board::Cx&) { b.model.set_tool(scene::Tool::Pen); });
  ::setenv("PELU_FAULT_POINT", "paste_check_fails_after_paste", 1);
  const auto failure = s.run_stage();
  ::unsetenv("PELU_FAULT_POINT");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "a forced failure after the paste");
  const auto pointer = paste::paste_point_override();
  EXPECT_EQ(pointer.mode, paste::PastePointOverride::Mode::At);
  EXPECT_EQ(pointer.at.x, 5);
  EXPECT_EQ(pointer.at.y, 6);
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->text().toStdString(), "老师的备课笔记");
  EXPECT_EQ(now->data(kOwnFormat), QByteArray("lesson 7", 8));
  paste::set_paste_point({});
}

TEST(PasteStage, TestPictureIsACheckerboardOf64PixelSquares) {
  const std::string png = test_png(128, 64);
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                 static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(image.size(), QSize(128, 64));
  EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0x243449u);  // (36, 52, 73)
  EXPECT_EQ(image.pixel(63, 63) & 0xFFFFFF, 0x243449u);
  EXPECT_EQ(image.pixel(64, 0) & 0xFFFFFF, 0xE6987Bu);  // (230, 152, 123)
  EXPECT_EQ(image.pixel(127, 63) & 0xFFFFFF, 0xE6987Bu);
}

}  // namespace
}  // namespace paste_check
