/*
 * Exercises a view onto PDF pages stacked in one vertical strip. PdfLayout turns page sizes into
 * strip coordinates, and PdfView keeps a zoom and a position stored as a page, a point on that
 * page and the place in the frame where that point appears. The frame is handed to each call that
 * needs it; set_origin, zoom_at and go_to_page change the view, while origin, scale, page_rect and
 * visible_pages derive their answers from it. Bad page lists are refused at creation, and later
 * bad input must leave the stored numbers finite.
 */
#include "core/scene/pdf_view.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"

namespace scene {
namespace {

// The second page has the same 3:2 shape as kFrame, so it can fill the frame exactly, while the
// first is taller and leaves room at the sides.
PageSizes two_pages() {
  return std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{600, 800}, {600, 400}});
}
const Rect kFrame = make_rect(0, 0, 300, 200);

TEST(PdfLayout, TopsWidthAndHeight) {
  auto layout = PdfLayout::create(two_pages());
  ASSERT_TRUE(layout);
  // Page 1 starts 16 below the end of page 0: 800 + 16 = 816, and 816 + 400 gives the height of
  // 1216. No gap follows the last page.
  EXPECT_EQ(layout->tops, (std::vector<double>{0, 816}));
  EXPECT_EQ(layout->width, 600);
  EXPECT_EQ(layout->height, 1216);
}

TEST(PdfLayout, RefusesBadPageLists) {
  // One bad page is enough to refuse a whole list, as the entry with a good first page shows.
  const std::vector<std::vector<Vec2>> bad = {
      {}, {{600, 0}}, {{600, 800}, {-1, 10}}, {{NAN, 800}}, {{600, INFINITY}}};
  for (const auto& pages : bad) {
    EXPECT_FALSE(PdfLayout::create(std::make_shared<const std::vector<Vec2>>(pages)));
    EXPECT_FALSE(PdfView::create(std::make_shared<const std::vector<Vec2>>(pages), 0, kFrame));
  }
  // Page numbers start at 0, so 2 is already past the end of a two-page list.
  EXPECT_FALSE(PdfView::create(two_pages(), 2, kFrame));
}

TEST(PdfView, SecondPageFillsTheFrame) {
  auto view = PdfView::create(two_pages(), 1, kFrame);
  ASSERT_TRUE(view);
  // At zoom 1 the scale is 0.25, which fits the 800 high page into 200. Filling the frame with a
  // 400 high page takes 0.5, hence zoom 2.
  EXPECT_EQ(view->zoom, 2.0f);
  auto [x, y] = view->origin(kFrame);
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 816);
  auto pages = view->visible_pages(kFrame);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page, 1u);
  EXPECT_EQ(pages[0].rect, kFrame);
}

TEST(PdfView, NarrowStripIsCentred) {
  auto view = PdfView::create(two_pages(), 0, kFrame);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->zoom, 1.0f);
  EXPECT_DOUBLE_EQ(view->scale(kFrame), 0.25);
  // At scale 0.25 the frame shows 300 / 0.25 = 1200 strip units, but the strip is 600 wide.
  // Centring it puts the origin at (600 - 1200) / 2 = -300, and page 0 at 300 * 0.25 = 75.
  EXPECT_DOUBLE_EQ(view->origin(kFrame).first, -300);
  auto rect = view->page_rect(0, kFrame);
  ASSERT_TRUE(rect);
  EXPECT_FLOAT_EQ(rect->position.x, 75);
  EXPECT_FLOAT_EQ(rect->size.x, 150);
  EXPECT_FALSE(view->page_rect(2, kFrame));
}

// The frame shows 800 strip units, so the centre lies 400 below the origin. The gap from 800 to
// 816 is split at 808: origin 407 puts the centre at 807 and keeps page 0, with the point held at
// its bottom edge and viewport y (800 - 407) / 800 = 0.49125.
TEST(PdfView, PageFromCentreInTheGap) {
  struct Case {
    double y;
    std::uint64_t page;
    float point_y;
    float viewport_y;
  };
  const Case cases[] = {
      {407, 0, 1.0f, 0.49125f},  // 7 below page 0: still page 0
      {409, 1, 0.0f, 0.50875f},  // 9 below: page 1
      {5000, 1, 0.0f, 0.5f},     // far past the end: clamped to height - vh = 416
      {-100, 0, 0.5f, 0.5f},     // before the start: clamped to 0
  };
  for (const Case& c : cases) {
    auto view = PdfView::create(two_pages(), 0, kFrame);
    view->set_origin(0, c.y, kFrame);
    EXPECT_EQ(view->page, c.page) << c.y;
    EXPECT_FLOAT_EQ(view->point.x, 0.5f) << c.y;
    EXPECT_FLOAT_EQ(view->point.y, c.point_y) << c.y;
    EXPECT_NEAR(view->viewport.y, c.viewport_y, 1e-6) << c.y;
  }
  auto view = PdfView::create(two_pages(), 0, kFrame);
  view->set_origin(0, 5000, kFrame);
  // The origin is computed back from the stored page, point and viewport: 816 - 0.5 * 800 = 416.
  EXPECT_NEAR(view->origin(kFrame).second, 416, 1e-3);
}

TEST(PdfView, GoToPageClampsAndKeepsZoom) {
  auto view = PdfView::create(two_pages(), 0, kFrame);
  view->zoom_at(150, 100, 2, kFrame);
  view->go_to_page(99, kFrame);
  EXPECT_EQ(view->page, 1u);
  EXPECT_EQ(view->zoom, 2.0f);
}

TEST(PdfView, ZoomFactors) {
  struct Case {
    float factor;
    float zoom;
  };
  // Zoom is held between 0.5 and 8. Factors that are zero, negative or not finite change nothing.
  const Case cases[] = {{100, 8}, {0.001f, 0.5f}, {0, 1}, {-2, 1}, {NAN, 1}, {INFINITY, 1}};
  for (const Case& c : cases) {
    auto view = PdfView::create(two_pages(), 0, kFrame);
    view->zoom_at(10, 10, c.factor, kFrame);
    EXPECT_EQ(view->zoom, c.zoom) << c.factor;
  }
  auto view = PdfView::create(two_pages(), 0, kFrame);
  view->zoom_at(NAN, 10, 2, kFrame);
  EXPECT_EQ(view->zoom, 1.0f);
}

TEST(PdfView, ZoomKeepsTheStripPointUnderTheCursor) {
  // A wide single page, so the strip is not centred after zooming.
  auto sizes = std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{600, 800}, {600, 800}});
  // The frame is off the origin, so a calculation that forgets to subtract its position fails.
  const Rect frame = make_rect(40, 30, 300, 400);
  for (Vec2 at : {Vec2{40, 30}, Vec2{200, 250}}) {
    auto view = PdfView::create(sizes, 0, frame);
    view->set_origin(100, 300, frame);
    // Read back instead of assuming 100 and 300, because set_origin clamps what it is given.
    auto [ox, oy] = view->origin(frame);
    const double s = view->scale(frame);
    const double before_x = ox + (at.x - frame.position.x) / s;
    const double before_y = oy + (at.y - frame.position.y) / s;
    view->zoom_at(at.x, at.y, 2, frame);
    auto [nx, ny] = view->origin(frame);
    const double s2 = view->scale(frame);
    EXPECT_NEAR(nx + (at.x - frame.position.x) / s2, before_x, 1e-3);
    EXPECT_NEAR(ny + (at.y - frame.position.y) / s2, before_y, 1e-3);
  }
}

TEST(PdfView, VisiblePagesSkipThePageAboveAGap) {
  auto sizes = std::make_shared<const std::vector<Vec2>>(
      std::vector<Vec2>{{600, 800}, {600, 800}, {600, 800}});
  const Rect frame = make_rect(0, 0, 600, 400);  // scale 0.5 at zoom 1
  auto view = PdfView::create(sizes, 0, frame);
  view->zoom = 4;                   // vh 200
  // The window covers strip rows 805 to 1005, while page 0 ends at 800 and page 1 starts at 816.
  view->set_origin(0, 805, frame);  // top edge in the gap below page 0
  auto pages = view->visible_pages(frame);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page, 1u);
}

TEST(PdfView, DegenerateFrameStoresNothingNonFinite) {
  // An empty frame does not prevent creation, though fitting a page to it gives no usable scale.
  auto view = PdfView::create(two_pages(), 0, make_rect(0, 0, 0, 0));
  ASSERT_TRUE(view);
  view->set_origin(10, 10, make_rect(0, 0, 0, 0));
  view->zoom_at(1, 1, 2, make_rect(0, 0, 0, 0));
  view->go_to_page(1, make_rect(0, 0, NAN, 5));
  EXPECT_TRUE(std::isfinite(view->point.x) && std::isfinite(view->point.y));
  EXPECT_TRUE(std::isfinite(view->viewport.x) && std::isfinite(view->viewport.y));
  EXPECT_TRUE(std::isfinite(view->zoom));
  EXPECT_TRUE(view->visible_pages(make_rect(0, 0, 0, 0)).empty());
}

}  // namespace
}  // namespace scene
