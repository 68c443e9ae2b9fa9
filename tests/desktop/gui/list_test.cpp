// Virtualised lists: only visible rows are built, scrolling to an index, wheel scrolling,
// measured row heights and row state kept by id.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;

TEST(List, HundredThousandRowsBuildOnlyWhatShows) {
  const std::size_t count = 100000;
  ListScrollHandle scroll;
  std::size_t built = 0;
  Harness h(
      [&](Window&, Context<Root>&) {
        return into_element(div().size_full().flex_col().child(
            uniform_list("rows", count, 20,
                         [&](std::size_t begin, std::size_t end, Window&, App&) {
                           std::vector<AnyElement> rows;
                           for (std::size_t i = begin; i < end; ++i, ++built)
                             rows.push_back(
                                 into_element(div()
                                                  .id(ElementId("row", i))
                                                  .h(px(20))
                                                  .bg(i % 2 ? rgb(0xFF0000) : rgb(0x0000FF))
                                                  .child(std::to_string(i))));
                           return rows;
                         })
                .track_scroll(scroll)
                .flex_1()));
      },
      {200, 300});
  EXPECT_EQ(scroll.visible_range(), (std::pair<std::size_t, std::size_t>{0, 15}));
  EXPECT_EQ(scroll.rows_built(), 15u);
  built = 0;
  h.d().draw();
  EXPECT_EQ(built, 15u);  // per frame, only the rows that show
  EXPECT_TRUE(h.d().bounds(ElementId("row", 14)).has_value());
  EXPECT_FALSE(h.d().bounds(ElementId("row", 15)).has_value());

  scroll.scroll_to_index(count - 1);
  built = 0;
  h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  h.d().draw();
  EXPECT_EQ(scroll.visible_range().second, count);
  EXPECT_LE(scroll.rows_built(), 16u);
  EXPECT_LE(built, 2 * 16u);  // the posted frame and the driver's
  const auto last = h.d().bounds(ElementId("row", count - 1));
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->bottom(), 300);
  EXPECT_EQ(h.d().pixel({100, 295}).r, 255);  // the last row (odd index) is red

  // Back up by the wheel: one row's worth shows the row above.
  h.d().scroll({100, 100}, {0, 20});
  h.d().draw();
  EXPECT_EQ(scroll.visible_range(), (std::pair<std::size_t, std::size_t>{count - 16, count - 1}));
  const auto moved = h.d().bounds(ElementId("row", count - 2));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->bottom(), 300);
}

TEST(List, MeasuredRowsKeepTheirHeightsAndRowState) {
  auto heights = std::make_shared<ListHeights>(10);
  ListScrollHandle scroll;
  Harness h(
      [&](Window&, Context<Root>&) {
        return into_element(div().size_full().flex_col().child(
            list("messages", 50, heights,
                 [&](std::size_t begin, std::size_t end, Window& win, App&) {
                   std::vector<AnyElement> rows;
                   for (std::size_t i = begin; i < end; ++i) {
                     // State kept under the row's id while it is built.
                     int& renders = win.element_state<int>("/messages/msg#" + std::to_string(i));
                     ++renders;
                     rows.push_back(into_element(div()
                                                     .id(ElementId("msg", i))
                                                     .h(px(i % 3 == 0 ? 60.f : 30.f))
                                                     .child(std::to_string(renders))));
                   }
                   return rows;
                 })
                .track_scroll(scroll)
                .flex_1()));
      },
      {200, 100});
  // Rows 0 (60) and 1 (30) fill 90 px; row 2 starts at 90.
  EXPECT_EQ(scroll.visible_range(), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_TRUE(heights->measured(0));
  EXPECT_EQ(heights->height(0), 60);
  EXPECT_EQ(h.d().bounds(ElementId("msg", 2))->top(), 90);
  scroll.scroll_to_index(10);
  h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  h.d().draw();
  const auto row10 = h.d().bounds(ElementId("msg", 10));
  ASSERT_TRUE(row10.has_value());
  EXPECT_LE(row10->bottom(), 100.5f);
  EXPECT_GE(row10->top(), 0.f);
  // A row kept in view across frames keeps its state: built once when scrolled to, then again.
  h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  h.d().draw();
  const std::string dump = h.d().dump();
  EXPECT_NE(dump.find("msg[10]"), std::string::npos);
  EXPECT_EQ(dump.find("\"1\""), std::string::npos);  // no row started over
}

TEST(ListHeights, SpliceKeepsTheOtherRows) {
  ListHeights hs(10);
  hs.reset(4);
  hs.set(0, 20);
  hs.set(3, 40);
  hs.splice(1, 1, 2);  // one row replaced by two
  ASSERT_EQ(hs.size(), 5u);
  EXPECT_EQ(hs.height(0), 20);
  EXPECT_TRUE(hs.measured(4));
  EXPECT_EQ(hs.height(4), 40);
  EXPECT_FALSE(hs.measured(1));
  EXPECT_EQ(hs.height(1), 30);  // the average of the measured
}

}  // namespace
}  // namespace gui
