// Call windows over the board, and the reading, selection and fit operations the board checks
// lean on: windows framed in thousandths of the view and kept out of the history; fitting that
// moves only the view; scaling and returning to the classroom page with nothing selected.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

// The room and user are expected back in the window's content, under roomKey and userId.
const CallSource kSource{"room-1", "user-7"};

// The ids come in document order, so comparing the result checks both which windows remain and how
// they are ordered.
std::vector<Id> window_ids(const Board& b) {
  std::vector<Id> ids;
  for (const SceneWindow& w : b.model.doc.windows) ids.push_back(w.id);
  return ids;
}

TEST(BoardCallWindows, OpenPlacesAndClosesKeepTheRest) {
  struct Case {
    const char* name;
    Vec2 view;                  // the model's view size; 0 × 0: the assumed 1777.78 × 1000
    std::optional<Vec2> point;  // view coordinates
    Rect frame;                 // thousandths of the view
  };
  const std::vector<Case> cases = {
      // A window wider and taller than 100 units opened near the corner is pushed inside.
      {"corner", {1300, 900}, Vec2{50, 50}, {}},
      // No point: centred; an empty view assumes 1777.78 × 1000, so 0.75 of its width.
      {"empty view", {0, 0}, std::nullopt, make_rect(125, 125, 750, 750)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f;
    // Read before the window opens, so the comparison at the end covers the opening itself.
    const auto revision = f.b().model.doc.revision;
    const Id id = f.with([&](Board& b, Board::Cx& cx) {
      b.model.viewport = c.view;
      return b.open_window(kSource, c.point, cx);
    });
    ASSERT_EQ(f.b().model.doc.windows.size(), 1u);
    const SceneWindow& w = f.b().model.doc.windows[0];
    EXPECT_EQ(w.id, id);
    EXPECT_EQ(w.content.value("roomKey", std::string()), kSource.room);
    EXPECT_EQ(w.content.value("userId", std::string()), kSource.user);
    // With a point given, only the position is compared and the case's frame stays unused: a
    // window centred on (50, 50) would start at negative coordinates, so it is moved to 0, 0.
    if (c.point) {
      EXPECT_FLOAT_EQ(w.frame.position.x, 0);
      EXPECT_FLOAT_EQ(w.frame.position.y, 0);
    } else {
      // Three quarters of the view is 750 thousandths, and centring leaves (1000 − 750) / 2 = 125
      // on each side. In view units that is about 1333 × 750.
      EXPECT_NEAR(w.frame.position.x, c.frame.position.x, 0.01);
      EXPECT_NEAR(w.frame.position.y, c.frame.position.y, 0.01);
      EXPECT_NEAR(w.frame.size.x, c.frame.size.x, 0.01);
      EXPECT_NEAR(w.frame.size.y, c.frame.size.y, 0.01);
    }
    EXPECT_EQ(f.b().model.doc.revision, revision) << "a window is no edit";
    EXPECT_TRUE(f.b().model.doc.undo_list.empty());
  }
}

TEST(BoardCallWindows, TwinsAreToldApartAndClosingKeepsOrder) {
  BoardFixture f;
  std::vector<Id> ids = f.with([&](Board& b, Board::Cx& cx) {
    // The first two calls pass the same source and no point, so the id is what must tell these
    // windows apart.
    return std::vector<Id>{b.open_window(kSource, std::nullopt, cx),
                           b.open_window(kSource, std::nullopt, cx),
                           b.open_window(kSource, Vec2{600, 400}, cx)};
  });
  EXPECT_NE(ids[0], ids[1]);
  // Their frames are their own: moving one leaves its twin.
  f.with([&](Board& b, Board::Cx&) { b.model.doc.windows[0].frame.position.x += 40; });
  EXPECT_NE(f.b().model.doc.windows[0].frame, f.b().model.doc.windows[1].frame);
  f.with([&](Board& b, Board::Cx& cx) { b.close_window(ids[0], cx); });
  // Closing goes by id: the first window leaves although its twin has the same source, and the
  // other two stay in their opening order.
  EXPECT_EQ(window_ids(f.b()), (std::vector<Id>{ids[1], ids[2]}));
}

// Closing an id that names no window still commits the stroke in progress.
TEST(BoardCallWindows, ClosingAnUnknownIdCommitsTheGesture) {
  BoardFixture f;
  const Id open = f.with([&](Board& b, Board::Cx& cx) {
    const Id id = b.open_window(kSource, std::nullopt, cx);
    b.model.set_tool(Tool::Pen);
    // No pointer_up follows, so the stroke is still in progress when close_window runs, and
    // nothing else in this test could commit it.
    b.model.pointer_down(300, 300);
    b.model.pointer_move(340, 330);
    // A fresh id matches no window. The gesture is committed all the same, so the commit cannot
    // depend on finding a window to close.
    b.close_window(base::Uuid::new_v4(), cx);
    return id;
  });
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  // The one object is the committed stroke; call windows are held in their own list and do not
  // count here.
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  EXPECT_EQ(window_ids(f.b()), std::vector<Id>{open});
}

// Four words per object, in document order: x, y, width, height. Comparing bits instead of floats
// lets no tolerance hide a rounding change, and an added or removed object changes the length.
std::vector<std::uint32_t> frame_bits(const Board& b) {
  std::vector<std::uint32_t> bits;
  for (const SceneObject& o : b.model.doc.objects)
    for (float v : {o.frame.position.x, o.frame.position.y, o.frame.size.x, o.frame.size.y})
      bits.push_back(std::bit_cast<std::uint32_t>(v));
  return bits;
}

TEST(BoardFitView, FramesStayBitForBitAndAFollowedViewIsLeftAlone) {
  for (bool followed : {false, true}) {
    SCOPED_TRACE(followed);
    BoardFixture f;
    const auto before = f.with([&](Board& b, Board::Cx& cx) {
      // Sizes and positions such as 333.3 have no exact float form, so a frame scaled and scaled
      // back would probably differ in its last bits and be noticed.
      b.insert_object(ImageContent{Id::new_v4()}, "图", 333.3f, 127.1f, Vec2{71.7f, 90.3f}, cx);
      b.insert_object(ImageContent{Id::new_v4()}, "图", 90, 40, Vec2{900.1f, 610.9f}, cx);
      if (followed) b.set_fixed_frame(Viewport{0, 0, 1600, 900}, cx);
      return frame_bits(b);
    });
    // Read after the fixed frame is set, so a view change made by that call is not put down to the
    // fit.
    const float zoom = f.b().model.zoom;
    const Vec2 pan = f.b().model.pan;
    f.with([&](Board& b, Board::Cx& cx) { b.fit_content(cx); });
    EXPECT_EQ(frame_bits(f.b()), before);
    if (followed) {
      // Exact equality is meant: while a fixed frame is followed, the fit must not touch zoom or
      // pan at all.
      EXPECT_EQ(f.b().model.zoom, zoom);
      EXPECT_EQ(f.b().model.pan, pan);
    } else {
      // The images span about 918 × 561 units, so without an inset the width decides: 1190 / 918
      // is about 1.30, away from the starting zoom of 1.
      EXPECT_NE(f.b().model.zoom, zoom);
    }
  }
}

TEST(BoardSelectionOps, NothingSelectedChangesNothingButCommitsTheGesture) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(ImageContent{Id::new_v4()}, "图", 200, 100, Vec2{400, 400}, cx);
    // The insertion left the image picked; clearing that leaves scale_selection with nothing to
    // scale.
    b.model.picked.reset();
  });
  const auto before = frame_bits(f.b());
  const auto undo_steps = f.b().model.doc.undo_list.size();
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.set_tool(Tool::Pen);
    b.model.pointer_down(50, 50);
    b.model.pointer_move(80, 90);
    // The scaling call must first commit the pen stroke, as no pointer_up has ended it. It then
    // finds no selection and leaves the image as it is.
    b.scale_selection(0.5f, cx);
  });
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  ASSERT_EQ(f.b().model.doc.objects.size(), 2u);  // the stroke was committed
  // Exactly one step more: the stroke is an edit of its own, and scaling nothing adds no second
  // one.
  EXPECT_EQ(f.b().model.doc.undo_list.size(), undo_steps + 1);
  const auto after = frame_bits(f.b());
  // The image was inserted first, so its frame is the first four words; the stroke's words follow.
  // The size check above ensures that there are enough words to slice.
  EXPECT_EQ(std::vector<std::uint32_t>(after.begin(), after.begin() + 4),
            std::vector<std::uint32_t>(before.begin(), before.begin() + 4));
  EXPECT_FALSE(f.b().reading().pdf_reading(f.b()));
  // There is no PDF reading to end here, yet the call still sets its notice.
  f.with([&](Board& b, Board::Cx& cx) { b.reading().return_to_class_page(b, cx); });
  EXPECT_EQ(f.b().notice, "已回到课堂页码 · 课件内滚轮为本机阅读，⌘滚轮缩放内容，手形工具移动白板");
}

TEST(BoardSelectionOps, ScalingTheSelectionKeepsItsCorner) {
  BoardFixture f;
  const Id id = f.with([&](Board& b, Board::Cx& cx) {
    const Id inserted =
        b.insert_object(ImageContent{Id::new_v4()}, "图", 200, 100, Vec2{40, 60}, cx);
    // It works on the image just inserted, which is picked without a further step. Halving 200 ×
    // 100 gives 100 × 50 while the top left corner stays at (40, 60), so the frame shrinks towards
    // that corner and not its centre.
    b.scale_selection(0.5f, cx);
    return inserted;
  });
  const Rect r = f.b().model.doc.get(id)->frame;
  EXPECT_FLOAT_EQ(r.position.x, 40);
  EXPECT_FLOAT_EQ(r.position.y, 60);
  EXPECT_FLOAT_EQ(r.size.x, 100);
  EXPECT_FLOAT_EQ(r.size.y, 50);
}

// Reading a PDF apart, then going back to its classroom page.
TEST(BoardSelectionOps, ReturnToTheClassPageEndsFreeReading) {
  BoardFixture f;
  const Id id = f.with([&](Board& b, Board::Cx& cx) {
    const Id pdf = b.insert_object(
        PdfContent{std::make_shared<const std::vector<Vec2>>(3, Vec2{600, 800}), Id::new_v4(), 0},
        "文档.pdf", 300, 400, Vec2{100, 100}, cx);
    // A scroll on this machine is enough to start reading apart from the class.
    b.reading().scroll_pdf(b, pdf, 0, -220, std::nullopt, cx);
    return pdf;
  });
  EXPECT_TRUE(f.b().reading().pdf_reading(f.b()));
  f.with([&](Board& b, Board::Cx& cx) { b.reading().return_to_class_page(b, cx); });
  EXPECT_FALSE(f.b().reading().pdf_reading(f.b()));
  // The stored view is erased, not reset to page 0, so the PDF has no position of its own left.
  EXPECT_FALSE(f.b().model.doc.pdf_views.contains(id));
}

}  // namespace
}  // namespace scene
