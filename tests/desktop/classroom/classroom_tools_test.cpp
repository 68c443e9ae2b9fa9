// The board's tools in the classroom: the column's and panels' places, the selection bar's
// place, the pen's modes and colours as plain rules; then the column, the option panels and
// the selection bar in a real offscreen classroom window, pressed through the driver.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "desktop/classroom/tools.hpp"
#include "support/board_probe.hpp"

namespace classroom::testing {
namespace {

// Covers the board's tools in two layers: layout and pen rules as plain functions on numbers, then
// the same rules seen in a drawn window. The window tests click buttons by id, draw, and compare
// the board's model, the view's popover and the elements' bounds, reusing the plain functions for
// the expected tops. A tool click changes the model at once, but panels and bars follow at the
// next draw, so a draw comes between an action and a look at the screen.
TEST(ToolGeometry, ColumnAndPanelTopsFollowTheBoardHeight) {
  struct Case {
    float h, column, pen, eraser;
  };
  // The figures fit a column centred on a height of 431 and kept at least 12 from the top: (1031 -
  // 431) / 2 = 300, while 431 would give 0 and so becomes 12. The panels sit 40 and 150 below the
  // column until the board gets too short: at 200 the eraser's moves up from 162 to 110, and at
  // 150 the pen's goes back to 12.
  for (const Case& c : std::vector<Case>{
           {431, 12, 52, 162}, {1031, 300, 340, 450}, {200, 12, 52, 110}, {150, 12, 12, 60}}) {
    EXPECT_EQ(tool_column_top(c.h), c.column) << c.h;
    EXPECT_EQ(pen_options_top(c.h), c.pen) << c.h;
    EXPECT_EQ(eraser_options_top(c.h), c.eraser) << c.h;
  }
}

TEST(ToolGeometry, SelectionBarLeftAndTopAreClampedToTheBoard) {
  struct Case {
    const char* what;
    scene::Rect frame;
    float zoom;
    scene::Vec2 pan, viewport;
    gui::Point expected;
  };
  // The bar's top is 42 above the object on screen: 200 - 42 = 158. With zoom 2 and pan (-50, 10)
  // the left is 100 * 2 - 50 = 150 and the top 200 * 2 + 10 - 42 = 368. An object at 10 leaves no
  // room above, so the bar goes to 10 + 40 + 8 = 58, which needs the board to reach 108; one of 90
  // does not.
  const std::vector<Case> cases = {
      {"above the object", scene::make_rect(100, 200, 50, 40), 1, {0, 0}, {1000, 800}, {100, 158}},
      {"zoomed and panned",
       scene::make_rect(100, 200, 50, 40),
       2,
       {-50, 10},
       {1000, 800},
       {150, 368}},
      {"a narrow board keeps it 280 from the right",
       scene::make_rect(200, 200, 50, 40),
       1,
       {0, 0},
       {300, 800},
       {20, 158}},
      {"a board narrower than the bar puts it at 8",
       scene::make_rect(100, 200, 50, 40),
       1,
       {0, 0},
       {200, 800},
       {8, 158}},
      {"left of the board", scene::make_rect(-40, 200, 50, 40), 1, {0, 0}, {1000, 800}, {8, 158}},
      {"at the top: 8 below when 50 more fit",
       scene::make_rect(100, 10, 50, 40),
       1,
       {0, 0},
       {1000, 800},
       {100, 58}},
      {"at the top of a short board: clamped to 8",
       scene::make_rect(100, 10, 50, 40),
       1,
       {0, 0},
       {1000, 90},
       {100, 8}},
  };
  for (const Case& c : cases) {
    const gui::Point got = selection_bar_position(c.frame, c.zoom, c.pan, c.viewport);
    EXPECT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_EQ(got.y, c.expected.y) << c.what;
  }
}

TEST(PenOptions, ModesMoveTheWidthAndKeepTheColour) {
  struct Case {
    PenSetting from;
    bool highlighter;
    PenSetting expected;
  };
  // The mode is kept in the colour's top byte, above the RGB bits, so one number holds both.
  const std::uint32_t hl = kHighlightAlpha << 24;
  // A width moves only when it does not suit the new mode. Going to the highlighter, 3 becomes 16
  // but 10 stays; going back, 16 and 10 become 3 while 6 stays. The last row asks for the mode it
  // already has and keeps its width of 1.
  const std::vector<Case> cases = {
      {{0xD36D61, 3}, true, {0xD36D61 | hl, 16}},  {{0xD36D61 | hl, 16}, false, {0xD36D61, 3}},
      {{0x78A9CF, 10}, true, {0x78A9CF | hl, 10}}, {{0x78A9CF | hl, 10}, false, {0x78A9CF, 3}},
      {{0x78A9CF | hl, 6}, false, {0x78A9CF, 6}},  {{0x78A9CF, 1}, false, {0x78A9CF, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(with_mode(c.from, c.highlighter), c.expected) << c.from.color << " " << c.from.width;
  EXPECT_EQ(with_color(0xE5CB72 | hl, 0x9EC694), 0x9EC694 | hl);
  EXPECT_EQ(with_color(0xE5CB72, 0x9EC694), 0x9EC694u);
  EXPECT_FALSE(is_highlighter(0xDF8A72));
  // The smallest nonzero top byte already counts as a highlighter; the test is not for the exact
  // alpha.
  EXPECT_TRUE(is_highlighter(0x01000000));
  EXPECT_EQ(width_text(16), "16 px");
}

// The board area as the fixture's window lays it out.
gui::Bounds board_area(ClassroomFixture& f) {
  // Dereferenced without a check, so the window must have been drawn with its board before this is
  // called.
  return *f.d().bounds(gui::ElementId("object-drop-target"));
}

TEST(ToolColumn, ShownWithWritingItsButtonsByRoleAndItsMarksFollowTheTool) {
  ClassroomFixture f;
  ASSERT_TRUE(f.shows("tool-column"));
  const gui::Bounds area = board_area(f);
  const auto column = f.d().bounds(gui::ElementId("tool-column"));
  ASSERT_TRUE(column);
  // Laid out on whole pixels.
  EXPECT_NEAR(column->origin.y - area.origin.y, tool_column_top(area.size.height), 0.5);
  EXPECT_EQ(area.right() - column->right(), 22);
  // The board learns how far the column reaches, so that placed pictures keep clear of it.
  EXPECT_GE(f.board().right_inset, area.right() - column->origin.x);
  // The upper bound keeps the inset close to the column: it may add a margin of less than 24, but
  // not claim more of the board.
  EXPECT_LT(f.board().right_inset, area.right() - column->origin.x + 24);
  for (const char* id : {"select", "box-select", "pen", "box-pen", "eraser", "text", "pan", "undo",
                         "redo", "add-material", "fit-board"})
    EXPECT_TRUE(f.shows(id)) << id;

  ASSERT_TRUE(f.d().click(gui::ElementId("pen")));
  f.d().draw();
  EXPECT_EQ(f.board().model.tool, scene::Tool::Pen);
  // Both pens select the same tool, and this flag is what tells the freehand one from the box one,
  // so it is checked after each click.
  EXPECT_FALSE(f.board().model.rectangle);
  ASSERT_TRUE(f.d().click(gui::ElementId("box-pen")));
  f.d().draw();
  EXPECT_EQ(f.board().model.tool, scene::Tool::Pen);
  EXPECT_TRUE(f.board().model.rectangle);
  ASSERT_TRUE(f.d().click(gui::ElementId("pan")));
  f.d().draw();
  EXPECT_EQ(f.board().model.tool, scene::Tool::Pan);

  // A student writing with the teacher's leave: no sending; without it no column at all.
  f.push(student(true, true));
  f.d().draw();
  EXPECT_TRUE(f.shows("tool-column"));
  EXPECT_FALSE(f.shows("add-material"));
  // The right to write alone, without the materials: the same column.
  auto writer = student(false, true);
  writer.can_write_board = true;
  f.push(writer);
  f.d().draw();
  EXPECT_TRUE(f.shows("tool-column"));
  EXPECT_FALSE(f.shows("add-material"));
  f.push(student(false, true));
  f.d().draw();
  EXPECT_FALSE(f.shows("tool-column"));
  // The pan tool was active when the column went away. The board must fall back to selecting,
  // since no button is left to change the tool, and must give the column's space back.
  EXPECT_EQ(f.board().model.tool, scene::Tool::Select);
  EXPECT_EQ(f.board().right_inset, 0);
}

TEST(ToolColumn, UndoAndRedoStepTheBoardsHistoryAndNameThisPlatformsKeys) {
  ClassroomFixture f;
  for (const auto& [id, hint] :
       {std::pair{"undo", "撤销 · Ctrl+Z"}, std::pair{"redo", "重做 · Ctrl+Shift+Z"}}) {
    const auto button = f.d().bounds(gui::ElementId(id));
    ASSERT_TRUE(button);
    f.d().mouse_move({button->origin.x + 10, button->origin.y + 10});
    // The hint shows only after the pointer has rested on the button, so the clock is moved on
    // instead of waiting.
    f.d().advance(std::chrono::milliseconds(600));
    // The surrounding quotes make the whole text match, so a longer hint that merely contains this
    // one would not pass.
    EXPECT_NE(f.d().dump().find(std::string("\"") + hint + "\""), std::string::npos) << id;
  }
  f.app.update(f.v().board, [](scene::Board& b, scene::Board::Cx& cx) {
    (void)b.insert_object(scene::TextContent{"你好", 24, 0x333333}, "文字", 100, 40,
                          scene::Vec2{200, 200}, cx);
  });
  f.d().draw();
  ASSERT_EQ(f.board().model.doc.objects.size(), 1u);
  ASSERT_TRUE(f.d().click(gui::ElementId("undo")));
  f.d().draw();
  EXPECT_EQ(f.board().model.doc.objects.size(), 0u);
  ASSERT_TRUE(f.d().click(gui::ElementId("redo")));
  f.d().draw();
  EXPECT_EQ(f.board().model.doc.objects.size(), 1u);
}

TEST(ToolOptions, PanelsOpenWithTheirToolWriteTheModelAndCloseOnAPressOutside) {
  ClassroomFixture f;
  ASSERT_TRUE(f.d().click(gui::ElementId("pen")));
  f.d().draw();
  ASSERT_EQ(f.v().popover, ClassroomPopover::PenOptions);
  ASSERT_TRUE(f.shows("pen-options"));
  const gui::Bounds area = board_area(f);
  const auto panel = f.d().bounds(gui::ElementId("pen-options"));
  EXPECT_NEAR(panel->origin.y - area.origin.y, pen_options_top(area.size.height), 0.5);
  EXPECT_EQ(area.right() - panel->right(), 80);
  // The default colour is none of the five.
  EXPECT_EQ(f.text_of("pen-width-value"), "3 px");

  ASSERT_TRUE(f.d().click(gui::ElementId("highlighter-mode")));
  f.d().draw();
  // The starting width of 3 is too thin for the highlighter, so the mode change raises it to 16.
  EXPECT_EQ(f.board().model.pen_width, 16);
  EXPECT_EQ(f.board().model.pen_color >> 24, kHighlightAlpha);
  EXPECT_EQ(f.text_of("pen-width-value"), "16 px");
  ASSERT_TRUE(f.d().click(gui::ElementId("color", 1)));
  f.d().draw();
  // The shift binds tighter than the bitwise or, so this is the RGB value with the highlight alpha
  // in the top byte: a new colour keeps the mode.
  EXPECT_EQ(f.board().model.pen_color, 0x78A9CFu | kHighlightAlpha << 24);
  ASSERT_TRUE(f.d().click(gui::ElementId("pen-mode")));
  f.d().draw();
  EXPECT_EQ(f.board().model.pen_color, 0x78A9CFu);
  EXPECT_EQ(f.board().model.pen_width, 3);
  ASSERT_TRUE(f.d().click(gui::ElementId("pen-width", 3)));
  f.d().draw();
  EXPECT_EQ(f.board().model.pen_width, 10);
  // Choosing keeps the panel; pressing the pen again keeps it too.
  EXPECT_EQ(f.v().popover, ClassroomPopover::PenOptions);
  ASSERT_TRUE(f.d().click(gui::ElementId("pen")));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::PenOptions);

  // A stroke drawn on the board outside the panel closes it and is still drawn.
  const gui::Point from{area.origin.x + 300, area.origin.y + 300};
  // One gesture has to do two things: the press outside closes the panel, and the same drag still
  // reaches the board as a stroke with the chosen colour and width.
  f.d().drag(from, {from.x + 120, from.y + 40});
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  ASSERT_EQ(f.board().model.doc.objects.size(), 1u);
  const auto* ink = f.board().model.doc.objects[0].as<scene::InkContent>();
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->color, 0x78A9CFu);
  EXPECT_EQ(ink->width, 10);

  ASSERT_TRUE(f.d().click(gui::ElementId("eraser")));
  f.d().draw();
  ASSERT_EQ(f.v().popover, ClassroomPopover::EraserOptions);
  EXPECT_FALSE(f.shows("pen-options"));
  const auto eraser = f.d().bounds(gui::ElementId("eraser-options"));
  ASSERT_TRUE(eraser);
  EXPECT_NEAR(eraser->origin.y - area.origin.y, eraser_options_top(area.size.height), 0.5);
  ASSERT_TRUE(f.d().click(gui::ElementId("eraser-size", 2)));
  f.d().draw();
  EXPECT_EQ(f.board().model.eraser_width, 20);
  // Another tool closes the eraser's panel at the next render.
  ASSERT_TRUE(f.d().click(gui::ElementId("select")));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  EXPECT_FALSE(f.shows("eraser-options"));
}

// A press inside a courseware page never reaches the board; the page's report of it closes the
// open panel all the same.
TEST(ToolOptions, APagesPressReportClosesTheOpenPanel) {
  ClassroomFixture f;
  // Each name serves twice, as the button's id and, with "-options" added, as the id of the panel
  // it opens.
  for (const char* tool : {"pen", "eraser"}) {
    ASSERT_TRUE(f.d().click(gui::ElementId(tool)));
    f.d().draw();
    ASSERT_NE(f.v().popover, ClassroomPopover::None) << tool;
    // The event is emitted by the board itself with no mouse press, so nothing but the report can
    // be what closes the panel.
    f.app.update(f.v().board,
                 [](scene::Board&, scene::Board::Cx& cx) { cx.emit(scene::CoursewarePointer{}); });
    f.app.run_until_parked();
    f.d().draw();
    EXPECT_EQ(f.v().popover, ClassroomPopover::None) << tool;
    EXPECT_FALSE(f.shows(std::string(tool) + "-options")) << tool;
  }
}

TEST(SelectionBar, ScalesATextWithinItsSizesAndShowsOnlyForAnUnlockedAnnotation) {
  ClassroomFixture f;
  scene::Id text, picture;
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    text = b.insert_object(scene::TextContent{"你好", 100, 0x333333}, "你好", 200, 80,
                           scene::Vec2{200, 200}, cx);
    // Goes straight into the document and gets no pick of its own; the text is picked explicitly
    // below.
    picture = b.model.doc.insert_object(scene::ImageContent{}, "图片",
                                        scene::make_rect(500, 300, 200, 150), std::nullopt);
    b.model.picked = text;
    b.objects_changed(cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.shows("selection-bar"));
  EXPECT_EQ(f.text_of("selection-bar"), "你好");
  // Looks the text up by id on each call, so no pointer into the document is held across an edit.
  auto size = [&] { return f.board().model.doc.get(text)->as<scene::TextContent>()->size; };
  float expected = 100;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(f.d().click(gui::ElementId("bigger")));
    f.d().draw();
    // Follows the same rule as the button, growth by kBigger up to 144. The check after the loop
    // proves the cap was really reached within three presses.
    expected = std::min(expected * kBigger, 144.0f);
    EXPECT_EQ(size(), expected) << i;
  }
  EXPECT_EQ(size(), 144);
  // More presses than needed to get from 144 down to the lower limit, so the size must stop at 8
  // and stay there.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(f.d().click(gui::ElementId("smaller")));
  f.d().draw();
  EXPECT_EQ(size(), 8);

  // Locked for this participant (a shared text without a text grant): no bar, and its
  // buttons, pressed from the keyboard, do nothing.
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    scene::BoardProbe::locks(b).shared_texts.insert(text);
    b.objects_changed(cx);
  });
  f.d().draw();
  EXPECT_FALSE(f.shows("selection-bar"));
  // The bar is gone and cannot be clicked, so the edit is called directly to show that the lock is
  // enforced by the handler and not just by hiding the buttons.
  f.with(
      [](ClassroomView& v, ClassroomView::Cx& cx) { v.edit_selected(SelectionEdit::Remove, cx); });
  f.d().draw();
  EXPECT_TRUE(f.board().model.doc.get(text));

  // A picture has its material window instead.
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // The lock is lifted first, so that the missing bar below is due to the picture alone.
    scene::BoardProbe::locks(b).shared_texts.clear();
    b.model.picked = picture;
    b.objects_changed(cx);
  });
  f.d().draw();
  EXPECT_FALSE(f.shows("selection-bar"));

  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.picked = text;
    b.objects_changed(cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("remove")));
  f.d().draw();
  // The same removal that did nothing under the lock now takes the text out, and the bar goes with
  // it.
  EXPECT_FALSE(f.board().model.doc.get(text));
  EXPECT_FALSE(f.shows("selection-bar"));
}

}  // namespace
}  // namespace classroom::testing
