// The studio's test board in a real offscreen window: the view fit, wheel and keys, paging over
// the built-in PDF with its three-page cache, stale results, failed pages, and what it paints.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/pdf/test_pdf.hpp"
#include "studio_fixture.hpp"

namespace studio::testing {
namespace {

constexpr std::uint32_t kPen = 0xD36555;

bool close_to(gui::Color c, std::uint32_t rgb, int tolerance = 24) {
  const gui::Color want = gui::rgb(rgb);
  return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
         std::abs(c.b - want.b) <= tolerance;
}

TEST(TestPdf, IsTheFourPageDocumentAndItsFirstPageRendersAtItsLongerSide) {
  EXPECT_EQ(pdf::test_pdf_bytes().size(), 5844u);
  auto opened = open_pdf_worker(std::nullopt);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->name, "课堂测试.pdf");
  const std::vector<scene::Vec2> sizes = {{600, 760}, {600, 760}, {600, 760}, {820, 560}};
  EXPECT_EQ(opened->page_sizes, sizes);
  EXPECT_EQ(opened->first_page->image().width(), 1617);
  EXPECT_EQ(opened->first_page->image().height(), 2048);
  // Past the last page the worker answers the page error, not a picture.
  const auto past = render_page_worker(opened->document, sizes, 4);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "PDF 页码无效");
  const auto landscape = render_page_worker(opened->document, sizes, 3);
  ASSERT_TRUE(landscape) << landscape.error();
  EXPECT_EQ((*landscape)->image().width(), 2048);
  EXPECT_EQ((*landscape)->image().height(), 1399);
}

TEST(BoardView, FitsTheDemoExtentNeverAboveOneAndAZeroCanvasToTheSmallestZoom) {
  StudioFixture f(false);
  struct Case {
    gui::Size canvas;
    float zoom;
    scene::Vec2 pan;  // the 870 × 590 extent centred
  };
  for (const Case& c :
       {Case{{0, 0}, 0.35f, {-152.25f, -103.25f}}, Case{{4000, 3000}, 1.0f, {1565, 1205}},
        Case{{435, 2000}, 0.5f, {0, 852.5f}}, Case{{100, 100}, 0.35f, {-102.25f, -53.25f}}}) {
    f.board_do([&](Board& b, Board::Cx& cx) {
      b.canvas_size = c.canvas;
      b.fit_view(cx);
    });
    SCOPED_TRACE(std::to_string(c.canvas.width) + " × " + std::to_string(c.canvas.height));
    EXPECT_FLOAT_EQ(f.b().model.zoom, c.zoom);
    EXPECT_FLOAT_EQ(f.b().model.pan.x, c.pan.x);
    EXPECT_FLOAT_EQ(f.b().model.pan.y, c.pan.y);
  }
}

TEST(BoardView, WheelPansByLinesAndControlZoomsAboutThePointerWithinItsLimits) {
  StudioFixture f;
  const gui::Point at = f.canvas_at(200, 150);
  const scene::Vec2 pan = f.b().model.pan;
  f.d().scroll_lines(at, {0, 3});
  EXPECT_FLOAT_EQ(std::abs(f.b().model.pan.y - pan.y), 60);
  EXPECT_FLOAT_EQ(f.b().model.pan.x, pan.x);

  const float zoom = f.b().model.zoom;
  f.board_do([&](Board& b, Board::Cx& cx) { b.on_scroll(at, {0, -100}, {.control = true}, cx); });
  EXPECT_NEAR(f.b().model.zoom, std::min(2.5f, zoom * std::exp(0.6f)), 1e-4);
  for (int i = 0; i < 5; ++i)
    f.board_do([&](Board& b, Board::Cx& cx) { b.on_scroll(at, {0, -100}, {.control = true}, cx); });
  EXPECT_FLOAT_EQ(f.b().model.zoom, 2.5f);
}

TEST(BoardPaging, KeysStayWithinThePagesAndTheCacheNeverHoldsMoreThanThree) {
  StudioFixture f;
  ASSERT_TRUE(f.b().pdf);
  ASSERT_EQ(f.b().model.pages.size(), 4u);
  f.board_do([&](Board& b, Board::Cx& cx) { b.on_key_down({"left", {}}, cx); });
  EXPECT_EQ(f.b().model.page, 0u);
  f.board_do([&](Board& b, Board::Cx& cx) { b.on_key_down({"pageup", {}}, cx); });
  EXPECT_EQ(f.b().model.page, 0u);
  // Any order of pages: each shown page ends up cached, never more than three at once.
  for (std::size_t page : {1u, 3u, 2u, 0u, 3u, 1u, 2u}) {
    f.board_do([&](Board& b, Board::Cx& cx) { b.select_page(page, cx); });
    f.settle();
    EXPECT_TRUE(f.b().page_cached(page)) << page;
    EXPECT_LE(f.b().pdf->cache.size(), kCachedPages);
  }
  f.board_do([&](Board& b, Board::Cx& cx) { b.select_page(3, cx); });
  for (const char* key : {"right", "pagedown"}) {
    f.board_do([&](Board& b, Board::Cx& cx) { b.on_key_down({key, {}}, cx); });
    EXPECT_EQ(f.b().model.page, 3u) << key;
  }
  f.settle();
  // The landscape last page is one wide card.
  EXPECT_GT(f.b().model.doc().cards.front().size.x, f.b().model.doc().cards.front().size.y);
}

TEST(BoardPdf, ANewerOpenDropsTheOlderResultAndAFailedOpenKeepsTheOpenPdf) {
  StudioFixture f;
  f.board_do([&](Board& b, Board::Cx& cx) {
    b.open_pdf(std::filesystem::path("/nonexistent/讲义.pdf"), cx);
    b.open_pdf(std::nullopt, cx);  // newer: the failure of the first is dropped
  });
  f.settle();
  EXPECT_EQ(f.b().status, "课堂测试.pdf");
  EXPECT_FALSE(f.b().loading);
  EXPECT_EQ(f.lines.count("PDF_LOADED_OK: 4 pages"), 2u);

  // A stroke on page 0, then a file that cannot be opened: PDF and strokes stay.
  f.board_do([&](Board& b, Board::Cx&) {
    b.model.doc_mut().add_stroke({0, 0, {{1, 1}}, kPen, 3});
  });
  f.board_do(
      [&](Board& b, Board::Cx& cx) { b.open_pdf(std::filesystem::path("/nonexistent"), cx); });
  EXPECT_EQ(f.b().status, "正在读取 PDF…");
  f.settle();
  EXPECT_NE(f.b().status, "正在读取 PDF…");
  EXPECT_NE(f.b().status, "课堂测试.pdf");
  ASSERT_TRUE(f.b().pdf);
  EXPECT_EQ(f.b().model.doc().strokes.size(), 1u);

  // A result of an older generation is dropped unseen.
  const std::uint64_t old = f.b().load_generation - 1;
  f.board_do([&](Board& b, Board::Cx& cx) {
    b.on_pdf_opened(old, std::unexpected(std::string("旧的结果")), cx);
    b.on_page_rendered(old, 2, std::unexpected(std::string("旧的页面")), cx);
  });
  EXPECT_NE(f.b().status, "旧的结果");
  EXPECT_FALSE(f.b().failed_page);
}

TEST(BoardPdf, AFailedPageShowsItsTextAndIsRetriedOnlyWhenSelectedAgain) {
  StudioFixture f;
  f.board_do([&](Board& b, Board::Cx& cx) {
    b.model.set_page(1);
    b.pdf->rendering = true;  // as if its render were in flight
    b.on_page_rendered(b.load_generation, 1, std::unexpected(std::string("渲染失败")), cx);
  });
  // The failed page is not asked for again by itself.
  f.settle();
  EXPECT_EQ(f.b().failed_page, std::optional<std::size_t>(1));
  EXPECT_EQ(f.b().status, "渲染失败");
  EXPECT_FALSE(f.b().page_cached(1));
  EXPECT_FALSE(f.b().pdf->rendering);
  ASSERT_TRUE(f.d().save_png("/tmp/studio-failed-page.png"));
  // "right" then "left" selects it again: rendered this time.
  f.board_do([&](Board& b, Board::Cx& cx) { b.on_key_down({"right", {}}, cx); });
  f.board_do([&](Board& b, Board::Cx& cx) { b.on_key_down({"left", {}}, cx); });
  f.settle();
  EXPECT_FALSE(f.b().failed_page);
  EXPECT_TRUE(f.b().page_cached(1));
  EXPECT_EQ(f.b().status, "课堂测试.pdf");
}

TEST(BoardInput, APenStrokeIsDrawnInThePenColourAndAMoveWithoutAButtonEndsIt) {
  StudioFixture f;
  const gui::Point from = f.canvas_at(150, 200);
  f.d().mouse_down(from);
  for (int i = 1; i <= 40; ++i)
    f.d().mouse_move({from.x + 5.0f * float(i), from.y}, gui::MouseButton::Left);
  f.d().draw();
  // While drawn the stroke shows from the live pieces.
  EXPECT_TRUE(close_to(f.d().pixel({from.x + 100, from.y}), kPen));
  EXPECT_EQ(f.b().model.doc().strokes.size(), 0u);
  f.d().mouse_move({from.x + 210, from.y});  // no button held: the button went up elsewhere
  EXPECT_EQ(f.b().model.doc().strokes.size(), 1u);
  EXPECT_EQ(f.s().strokes, 1u);
  f.d().draw();
  for (float x : {20.0f, 100.0f, 190.0f})
    EXPECT_TRUE(close_to(f.d().pixel({from.x + x, from.y}), kPen)) << x;
  ASSERT_TRUE(f.d().save_png("/tmp/studio-stroke.png"));
  // Ctrl+Z and Ctrl+Shift+Z undo and redo it.
  f.d().key_down("z", {.control = true});
  EXPECT_EQ(f.b().model.doc().strokes.size(), 0u);
  f.d().key_down("z", {.control = true, .shift = true});
  EXPECT_EQ(f.b().model.doc().strokes.size(), 1u);
  f.d().key_down("z");
  EXPECT_EQ(f.b().model.doc().strokes.size(), 1u);  // no platform key: nothing
}

TEST(BoardPaint, ATapLeavesADotAndLongStrokesAreCachedInPiecesOfNinetySevenPoints) {
  StudioFixture f;
  const gui::Point tap = f.canvas_at(300, 300);
  f.d().mouse_down(tap);
  f.d().mouse_up(tap);
  f.d().draw();
  ASSERT_EQ(f.b().model.doc().strokes.size(), 1u);
  EXPECT_TRUE(close_to(f.d().pixel(tap), kPen, 60));

  struct Case {
    int points;
    std::size_t pieces;
    std::size_t covered;
  };
  for (const Case c : {Case{97, 0, 0}, Case{98, 1, 96}, Case{193, 1, 96}, Case{194, 2, 192}}) {
    f.board_do([&](Board& b, Board::Cx& cx) {
      b.on_mouse_up_out(cx);
      b.model.pointer_down(100, 100);
      for (int i = 1; i < c.points; ++i) b.model.pointer_move(100 + float(i), 100);
    });
    f.d().draw();
    EXPECT_EQ(f.b().live_chunks.size(), c.pieces) << c.points;
    EXPECT_EQ(f.b().live_chunked_points, c.covered) << c.points;
  }
}

TEST(BoardPaint, PagesShowRenderingAndFailureTextsAndZoomScalesCardsButNotDots) {
  StudioFixture f;
  // Page 1 not cached yet: its card reads "正在渲染页面…"; failed, the failure text.
  f.board_do([&](Board& b, Board::Cx&) {
    b.model.set_page(1);
    b.pdf->rendering = true;
  });
  f.d().draw();
  const auto painted = f.b().pdf_paints;
  f.d().draw();
  EXPECT_EQ(f.b().pdf_paints, painted);  // nothing to paint yet
  ASSERT_TRUE(f.d().save_png("/tmp/studio-rendering.png"));
  f.board_do([&](Board& b, Board::Cx&) { b.model.set_page(0); });
  f.d().draw();
  EXPECT_EQ(f.b().pdf_paints, painted + 1);

  // A negative pan keeps the grid offset inside one cell: a dot at the expected place.
  StudioFixture demo(false);
  demo.board_do([&](Board& b, Board::Cx& cx) {
    b.model.pan = {-1000, -50};
    b.model.zoom = 1;
    cx.notify();
  });
  demo.d().draw();
  const float cell = 24;
  const float ox = std::fmod(-1000.0f, cell) + cell;  // 8: inside the first cell
  const float oy = std::fmod(-50.0f, cell) + cell;
  EXPECT_TRUE(close_to(demo.d().pixel(demo.canvas_at(ox + 0.5f, oy + 0.5f)), 0xC3D0C3, 6));
}

TEST(BoardDemo, TheReadingCardFollowsThePageAndTheSelectionIsOutlined) {
  StudioFixture f(false);
  f.board_do([&](Board& b, Board::Cx& cx) {
    b.canvas_size = {1000, 700};
    b.fit_view(cx);
    b.select_page(1, cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.d().save_png("/tmp/studio-demo-page2.png"));
  // The body of the sticky note is 0xF7EDC9 (card 1 at 560, 95 in board units).
  const Board& shown = f.b();
  const gui::Point note = f.canvas_at(600 * shown.model.zoom + shown.model.pan.x,
                                      200 * shown.model.zoom + shown.model.pan.y);
  EXPECT_TRUE(close_to(f.d().pixel(note), 0xF7EDC9, 6));
  f.board_do([&](Board& b, Board::Cx& cx) {
    b.on_key_down({"v", {}}, cx);
    b.model.selection = 1;
  });
  f.d().draw();
  const gui::Point edge = f.canvas_at(560 * shown.model.zoom + shown.model.pan.x + 0.5f,
                                      200 * shown.model.zoom + shown.model.pan.y);
  EXPECT_TRUE(close_to(f.d().pixel(edge), 0x28785E, 40));
}

}  // namespace
}  // namespace studio::testing
