// Cursors over the board: the pen icon and its tint, the system cursor by tool and place, the
// eraser circles and where the board says the pointer is.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using testing::close_to;

// The colour carries an opacity in its top byte. In the table a zero there gives the pen and a
// non-zero one the highlighter, and the expected tint has that byte removed. The tip is the point
// inside the icon that marks the pointer, so it differs between the two pictures.
struct IconCase {
  const char* name;
  std::uint32_t color;
  const char* asset;
  std::uint32_t tint;
  gui::Point tip;
};

class PenIconRule : public ::testing::TestWithParam<IconCase> {};

TEST_P(PenIconRule, PicksTheIconAndATintThatShowsOnWhite) {
  const IconCase& c = GetParam();
  const cursors::PenIcon icon = cursors::pen_icon(c.color);
  EXPECT_STREQ(icon.asset, c.asset);
  EXPECT_EQ(icon.tint, c.tint);
  EXPECT_FLOAT_EQ(icon.tip.x, c.tip.x);
  EXPECT_FLOAT_EQ(icon.tip.y, c.tip.y);
}

// The two weight cases differ by one in blue: as 3R + 6G + B they come to 468 + 1530 + 2 = 2000
// and to 2001. The first keeps its own colour, the second is too light and gets 0x4D7396. The case
// names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PenIconRule,
    ::testing::Values(
        IconCase{"red_pen", 0xFF0000, "pen.svg", 0xFF0000, {4, 20}},
        IconCase{"white_pen", 0xFFFFFF, "pen.svg", 0x4D7396, {4, 20}},
        IconCase{"weight_2000", 0x9CFF02, "pen.svg", 0x9CFF02, {4, 20}},
        IconCase{"weight_2001", 0x9CFF03, "pen.svg", 0x4D7396, {4, 20}},
        IconCase{"light_highlighter", 0x40FFFFFF, "highlighter.svg", 0x4D7396, {5.5f, 18.5f}},
        IconCase{"green_highlighter", 0x8000A000, "highlighter.svg", 0x00A000, {5.5f, 18.5f}}),
    [](const auto& p) { return std::string(p.param.name); });

struct Cursors : ::testing::Test {
  BoardFixture f;
  Id ink;
  void SetUp() override {
    // The stroke's frame covers 100 to 300 across and 190 to 210 down; the points probed below are
    // its corners, edges and middle.
    ink = f.with([&](Board& b, Board::Cx& cx) {
      return b.insert_object(InkContent{make_points({{0, 10}, {200, 10}}), {200, 20}, 0, 10}, "笔",
                             200, 20, Vec2{100, 190}, cx);
    });
    f.d().draw();
  }
  // Setup runs in the same update as the query, and what it sets stays for later calls in the same
  // test. An empty result means that the board asks for no cursor of its own.
  std::optional<gui::Cursor> at(Vec2 board_point, auto setup) {
    return f.with([&](Board& b, Board::Cx&) {
      setup(b);
      return b.cursor_style(f.on_screen(board_point));
    });
  }
};

TEST_F(Cursors, TheToolAndWhatLiesUnderThePointerChooseTheCursor) {
  // Write level 2 is the default here. The Text case is the last to use this helper, so the box,
  // picked and locked cases below run with level 2 as well.
  const auto tool = [](Tool t, std::uint8_t write = 2) {
    return [=](Board& b) {
      b.model.tool = t;
      BoardProbe::locks(b).board_write = write;
    };
  };
  // The pen hides the system cursor from level 1 up; the eraser hides it even at level 0.
  EXPECT_EQ(at({50, 50}, tool(Tool::Pen, 0)), std::nullopt);
  EXPECT_EQ(at({50, 50}, tool(Tool::Pen, 1)), gui::Cursor::Hidden);
  EXPECT_EQ(at({50, 50}, tool(Tool::Eraser, 0)), gui::Cursor::Hidden);
  EXPECT_EQ(at({50, 50}, tool(Tool::Text)), std::nullopt);
  const auto box = [&](Board& b) {
    b.model.tool = Tool::BoxSelect;
    b.model.selection = {ink};
  };
  EXPECT_EQ(at({300, 210}, box), gui::Cursor::OpenHand);  // the bounds' corner, border included
  EXPECT_EQ(at({301, 211}, box), gui::Cursor::Crosshair);
  const auto picked = [&](Board& b) {
    b.model.tool = Tool::Select;
    b.model.picked = ink;
  };
  EXPECT_EQ(at({300, 190}, picked), gui::Cursor::ResizeAntiDiagonal);
  EXPECT_EQ(at({100, 190}, picked), gui::Cursor::ResizeDiagonal);
  EXPECT_EQ(at({200, 210}, picked), gui::Cursor::ResizeUpDown);
  EXPECT_EQ(at({100, 200}, picked), gui::Cursor::ResizeLeftRight);
  EXPECT_EQ(at({95, 195}, picked), gui::Cursor::ResizeDiagonal);  // 7 px reach of both edges
  // The middle is 10 px from the top and bottom edges, beyond the 7 px reach, so no resize cursor
  // applies.
  EXPECT_EQ(at({200, 200}, picked), std::nullopt);
  const auto locked = [&](Board& b) {
    picked(b);
    BoardProbe::locks(b).shared_ink_ids = {ink};
  };
  // The same corner gave a resize cursor above; only the lock differs.
  EXPECT_EQ(at({300, 190}, locked), std::nullopt);
}

TEST_F(Cursors, ThePointerIsReportedOnlyWhileWritingIsAllowed) {
  const gui::Point over = f.on_screen({400, 300});
  auto hover = [&](auto setup) {
    f.with([&](Board& b, Board::Cx& cx) {
      // The state is set and a redraw requested before the mouse moves, so the pointer read after
      // the draw reflects the new state.
      setup(b);
      cx.notify();
    });
    f.d().mouse_move(over);
    f.d().draw();
    return f.b().input().pointer;
  };
  const auto p = hover([](Board& b) { b.model.tool = Tool::Pen; });
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 400, 0.01);
  EXPECT_NEAR(p->y, 300, 0.01);
  EXPECT_FALSE(hover([](Board& b) { BoardProbe::locks(b).board_write = 0; }));
  EXPECT_FALSE(hover([](Board& b) {
    // Writing is allowed again, so the override alone explains the missing pointer: one that holds
    // an empty value reports nothing, unlike having no override.
    BoardProbe::locks(b).board_write = 2;
    BoardProbe::input(b).pointer_override = std::optional<Vec2>{};
  }));
  const auto chosen = hover([](Board& b) {
    BoardProbe::input(b).pointer_override = std::optional(Vec2{7, 8});
  });
  ASSERT_TRUE(chosen);
  // The override wins over the real mouse, which is still at (400, 300).
  EXPECT_EQ(chosen->x, 7);
}

TEST_F(Cursors, EraserCirclesKeepTheirSizeAtEveryZoom) {
  for (float zoom : {1.0f, 2.0f}) {
    f.with([&](Board& b, Board::Cx& cx) {
      b.model.tool = Tool::Eraser;
      b.model.eraser_width = 10;
      b.model.zoom = zoom;
      cx.notify();
    });
    // The point is in window pixels and does not pass through on_screen, so the zoom cannot shift
    // it. If the circle grew with the board, its edge would lie 20 px out at zoom 2 and the first
    // probe would miss it.
    const gui::Point m{700, 600};
    f.d().mouse_move(m);
    f.d().draw();
    // The inner circle's left edge 10 px from the pointer, dark; beyond the circles, 13.5 px
    // up and to the left (off the eraser picture, which lies along the other diagonal), the board.
    EXPECT_TRUE(close_to(f.d().pixel({m.x - 9.5f, m.y}), 0x1F3347, 40)) << zoom;
    EXPECT_TRUE(close_to(f.d().pixel({m.x - 9.55f, m.y - 9.55f}), testing::kBoardColor, 4)) << zoom;
  }
}

}  // namespace
}  // namespace scene
