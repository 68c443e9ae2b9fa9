// Fitting, the wheel, page steps and PDF paging.
#include <gtest/gtest.h>

#include <cmath>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

// The vector is shared and const, so PDF contents built from one call hold the same page list.
// With the defaults each page is 600 × 800, the same 3:4 shape as the 300 × 400 frame in
// pdf_object.
PageSizes pages(int n, float w = 600, float h = 800) {
  return std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>(n, Vec2{w, h}));
}

// With the default position the frame covers 100 to 400 across and 100 to 500 down, so (250, 300),
// where the wheel tests point, is its middle at zoom 1 and no pan. Inserting also leaves the
// object picked, which the key test relies on and the wheel test has to undo.
Id pdf_object(Board& b, Board::Cx& cx, int n, Vec2 at = {100, 100}) {
  return b.insert_object(PdfContent{pages(n), Id::new_v4(), 0}, "文档.pdf", 300, 400, at, cx);
}

TEST(BoardFit, EmptyBoardAndObjectsOffThePageFitTheHeight) {
  for (bool off_page : {false, true}) {
    BoardFixture f;  // the board fills the 1300 × 900 window
    f.with([&](Board& b, Board::Cx& cx) {
      // The image spans y 1500 to 1600, wholly below the 1000 units of page height, so fitting
      // must treat the board as if it held nothing.
      if (off_page) b.insert_object(ImageContent{Id::new_v4()}, "图", 100, 100, Vec2{10, 1500}, cx);
      b.fit_content(cx);
    });
    SCOPED_TRACE(off_page);
    // 100 px of the window height are kept free: (900 − 100) / 1000 gives a zoom of 0.8.
    EXPECT_FLOAT_EQ(f.b().model.zoom, (900.0f - 100) / 1000);
    EXPECT_FLOAT_EQ(f.b().model.pan.x, 0);
    EXPECT_FLOAT_EQ(f.b().model.pan.y, 0);
  }
}

TEST(BoardFit, ObjectsOnThePageAreCentredInTheRoom) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.left_inset = 236;
    // Together the two images span 100 to 800 across and 100 to 600 down, which is the 700 × 500
    // content used below.
    b.insert_object(ImageContent{Id::new_v4()}, "图", 400, 200, Vec2{100, 100}, cx);
    b.insert_object(ImageContent{Id::new_v4()}, "图", 100, 100, Vec2{700, 500}, cx);
    b.fit_content(cx);
  });
  // room 1300 − 110 − 236 = 954 × 800 over content 700 × 500: zoom min(1.363, 1.6)
  const float zoom = 954.0f / 700.0f;
  EXPECT_FLOAT_EQ(f.b().model.zoom, zoom);
  // The width decides the zoom, so the centring term is 0 and the pan is 236 + 30 − 136.3, about
  // 129.7. In y it is 59.3 + 50 − 136.3, about −27, so the limit of 50 does not come into play
  // with these numbers.
  EXPECT_NEAR(f.b().model.pan.x, 236 + 30 + (954 - 700 * zoom) / 2 - 100 * zoom, 1e-3);
  // the pan clamp keeps y at or below 50
  EXPECT_NEAR(f.b().model.pan.y, std::min(50.0f, (800 - 500 * zoom) / 2 + 50 - 100 * zoom), 1e-3);
}

TEST(BoardFit, NoRoomKeepsTheViewButStillRedraws) {
  // The room would be 120 − 110 − 236 = −226 px wide, from which no usable zoom can be worked out.
  BoardFixture f({120, 900});
  // Events left from building the fixture are delivered first, so the count read next is a clean
  // baseline.
  f.app.run_until_parked();
  const int heard = f.h().objects_changed;
  f.with([&](Board& b, Board::Cx& cx) {
    b.left_inset = 236;
    b.model.zoom = 1.5f;
    b.model.pan = {12, -30};
    b.insert_object(ImageContent{Id::new_v4()}, "图", 100, 100, Vec2{10, 10}, cx);
    b.fit_content(cx);
  });
  f.app.run_until_parked();
  EXPECT_FLOAT_EQ(f.b().model.zoom, 1.5f);
  EXPECT_FLOAT_EQ(f.b().model.pan.x, 12);
  EXPECT_FLOAT_EQ(f.b().model.pan.y, -30);
  // Two more at least: the insertion and the fit must each be heard, although the fit moved
  // nothing.
  EXPECT_GE(f.h().objects_changed, heard + 2);
}

TEST(BoardWheel, LinesPanOrZoomWithinTheClamp) {
  BoardFixture f;
  // Through the window: one line down pans by 20 px.
  f.with([&](Board& b, Board::Cx&) { b.model.pan = {0, -200}; });
  // A line counts as 20 px and is added to the pan: −200 + 20 = −180.
  f.d().scroll_lines({650, 450}, {0, 1});
  EXPECT_FLOAT_EQ(f.b().model.pan.y, -180);
  gui::Modifiers ctrl;
  ctrl.control = true;
  f.with([&](Board& b, Board::Cx& cx) {
    // With Ctrl the wheel zooms by an exponential: 20 px × −0.006 is −0.12, taking zoom 1 to about
    // 0.887. A positive delta zooms out.
    b.on_wheel({{650, 450}, {0, 20}, true, ctrl}, cx);
    EXPECT_NEAR(b.model.zoom, std::exp(-0.12f), 1e-5);
    // A hundred large steps push the zoom into its limit, so the exact 3.0, and the 0.2 after the
    // opposite run, show the clamp and not a product of steps.
    for (int i = 0; i < 100; ++i) b.on_wheel({{650, 450}, {0, -200}, false, ctrl}, cx);
    EXPECT_FLOAT_EQ(b.model.zoom, 3.0f);
    for (int i = 0; i < 100; ++i) b.on_wheel({{650, 450}, {0, 200}, false, ctrl}, cx);
    EXPECT_FLOAT_EQ(b.model.zoom, 0.2f);
    // Panning up past the top stops at the slack.
    b.on_wheel({{650, 450}, {0, 100000}, false, {}}, cx);
    EXPECT_FLOAT_EQ(b.model.pan.y, 50);
  });
}

TEST(BoardWheel, OverAPdfScrollsItUnlessPanning) {
  BoardFixture f;
  Id pdf;
  f.with([&](Board& b, Board::Cx& cx) {
    pdf = pdf_object(b, cx, 3);
    // Insertion picked the PDF, so the pick is cleared to prove that the wheel itself picks it
    // again.
    b.model.picked.reset();
    b.model.tool = Tool::Select;
    b.on_wheel({{250, 300}, {0, 60}, false, {}}, cx);
  });
  // Reading positions reach f.h() only once queued work has run, so each count is checked after
  // the app has settled.
  f.app.run_until_parked();
  ASSERT_EQ(f.h().pdf_views.size(), 1u);
  EXPECT_EQ(f.h().pdf_views[0].object, pdf);
  EXPECT_EQ(f.b().model.picked, pdf);
  EXPECT_EQ(f.b().notice, "PDF 阅读 · 滚轮翻阅，Ctrl+滚轮缩放内容");
  EXPECT_FLOAT_EQ(f.b().model.pan.y, 0);
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.tool = Tool::Pan;
    // With this pan the pointer is over board point (250, 400), still inside the PDF. It is
    // therefore the Pan tool, not a miss, that sends the wheel to the board.
    b.model.pan = {0, -100};
    b.on_wheel({{250, 300}, {0, 20}, false, {}}, cx);
  });
  f.app.run_until_parked();
  EXPECT_EQ(f.h().pdf_views.size(), 1u);
  EXPECT_FLOAT_EQ(f.b().model.pan.y, -80);
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.tool = Tool::Select;
    b.set_pdf_paging(false, cx);
    b.on_wheel({{250, 300}, {0, 60}, false, {}}, cx);
  });
  f.app.run_until_parked();
  // The count runs on over all three wheel events, so 1 means that only the first one moved the
  // PDF.
  EXPECT_EQ(f.h().pdf_views.size(), 1u);
}

TEST(BoardPaging, PdfPagesStopAtBothEnds) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    const Id pdf = pdf_object(b, cx, 3);
    b.reading().turn_pdf_page(b, pdf, -1, cx);
    // The pair holds the zero-based page first and the page count second, so three pages run from
    // 0 to 2.
    EXPECT_EQ(b.pdf_page_info(pdf)->first, 0u);
    b.reading().turn_pdf_page(b, pdf, 1, cx);
    EXPECT_EQ(b.pdf_page_info(pdf)->first, 1u);
    b.reading().turn_pdf_page(b, pdf, 10, cx);
    EXPECT_EQ(b.pdf_page_info(pdf)->first, 2u);
    // The lowest int64 has no positive counterpart, so a turn that negated the step would
    // overflow. From page 2 the result must still be page 0.
    b.reading().turn_pdf_page(b, pdf, std::numeric_limits<std::int64_t>::min(), cx);
    EXPECT_EQ(b.pdf_page_info(pdf)->first, 0u);
    EXPECT_EQ(b.pdf_page_info(pdf)->second, 3u);
    b.set_pdf_paging(false, cx);
    // With paging switched off the step is ignored, though page 1 exists.
    b.reading().turn_pdf_page(b, pdf, 1, cx);
    EXPECT_EQ(b.pdf_page_info(pdf)->first, 0u);
  });
}

TEST(BoardPaging, SharedPdfPagesEvenWhenLockedAndALockedLocalOneDoesNot) {
  BoardFixture f;
  Id shared, local;
  f.with([&](Board& b, Board::Cx& cx) {
    shared = pdf_object(b, cx, 3);
    local = pdf_object(b, cx, 3, {600, 100});
    BoardProbe::locks(b).shared_ids.insert(shared);  // locked: may_edit_shared is false
    b.reading().turn_pdf_page(b, shared, 1, cx);
    // This lock holds the local PDF on page 0 and keeps it from being reported, while the shared
    // one turned despite its own lock.
    BoardProbe::locks(b).shared_ink_ids.insert(local);  // locked without writable ids
    b.reading().turn_pdf_page(b, local, 1, cx);
  });
  f.app.run_until_parked();
  ASSERT_EQ(f.h().pdf_views.size(), 1u);
  EXPECT_EQ(f.h().pdf_views[0].object, shared);
  EXPECT_EQ(f.h().pdf_views[0].view.page, 1u);
  EXPECT_EQ(f.b().pdf_page_info(local)->first, 0u);
}

TEST(BoardPaging, KeysTurnTheSelectedPdfAndStepPages) {
  BoardFixture f;
  Id pdf;
  f.with([&](Board& b, Board::Cx& cx) { pdf = pdf_object(b, cx, 2); });
  // Key presses go to the focused element, so the board must have focus before the first one.
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("right");
  EXPECT_EQ(f.b().pdf_page_info(pdf)->first, 1u);
  const Rect frame = f.b().model.doc.get(pdf)->frame;
  EXPECT_FLOAT_EQ(frame.size.x, 300);  // the frame keeps its width
  f.d().press("left");
  EXPECT_EQ(f.b().pdf_page_info(pdf)->first, 0u);
  // Left and right turn pages inside the picked PDF; these keys step the board's own pages
  // instead, even with the PDF still picked.
  f.d().press("pagedown");
  f.d().press("pagedown");
  EXPECT_EQ(f.b().model.visible_pages().first, 2u);
  f.d().press("pageup");
  f.d().press("pageup");
  // One press more than the two steps down, to show that stepping stops at page 0.
  f.d().press("pageup");
  EXPECT_EQ(f.b().model.visible_pages().first, 0u);
}

TEST(BoardPaging, TakingOverTheSameReadingViewDoesNothing) {
  BoardFixture f;
  Id pdf;
  f.with([&](Board& b, Board::Cx& cx) {
    pdf = pdf_object(b, cx, 4);
    // A scroll by nothing gives the document a view entry for this PDF; without one, at() on the
    // next line would throw.
    b.model.doc.scroll_pdf(pdf, {0, 0}, std::nullopt);
    // The view is a copy, so turning it to page 2 leaves the document alone until set_reading_view
    // takes it over.
    PdfView view = b.model.doc.pdf_views.at(pdf);
    view.go_to_page(2, b.model.doc.get(pdf)->frame);
    b.reading().set_reading_view(b, pdf, view, cx);
    EXPECT_EQ(b.pdf_page_info(pdf)->first, 2u);
  });
  f.app.run_until_parked();
  const int heard = f.h().objects_changed;
  f.with([&](Board& b, Board::Cx& cx) {
    // The document's own current view is handed back, so there is no difference to store and no
    // change to announce.
    b.reading().set_reading_view(b, pdf, b.model.doc.pdf_views.at(pdf), cx);
  });
  f.app.run_until_parked();
  EXPECT_EQ(f.h().objects_changed, heard);
  EXPECT_TRUE(f.h().pdf_views.empty());  // positions from the class are not sent back
}

}  // namespace
}  // namespace scene
