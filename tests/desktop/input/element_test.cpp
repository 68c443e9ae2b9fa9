// The drawn text input: its element trees, placeholder and caret, hit-testing (masked fields,
// above and below the field, wrapped board rows), board rows and keys, the input-method geometry.
#include "fixture.hpp"

namespace workspace::input {
namespace {

using gui::ByteRange;
using gui::Point;
using testing::InputFixture;

struct Element : InputFixture {
  gui::Bounds field() { return *d().bounds("text-field"); }
  gui::Bounds text_bounds() { return *t().last_bounds; }
  // Does any pixel of the column at x, inside the text row, have this colour?
  bool column_has(float x, gui::Color c) {
    const gui::Bounds b = text_bounds();
    for (float y = b.top() + 1; y < b.bottom() - 1; y += 1)
      if (d().pixel({x, y}) == c) return true;
    return false;
  }
};

TEST_F(Element, EmptyFieldShowsThePlaceholderAndACaretOnlyWhenFocused) {
  open_form();
  const gui::Bounds f = field();
  EXPECT_EQ(f.size.width, 300);
  EXPECT_EQ(f.size.height, 40);  // the 38 px box inside a 1 px border
  EXPECT_NE(d().dump().find("\"placeholder\""), std::string::npos);
  const float left = text_bounds().left();
  EXPECT_FALSE(column_has(left, gui::rgb(0x4D7396)));
  focus();
  EXPECT_TRUE(column_has(left, gui::rgb(0x4D7396)));
  EXPECT_EQ(d().pixel({f.left(), f.center().y}), gui::rgb(0x4D7396));  // focused border
  // A dark pixel of placeholder grey lies in the text.
  bool grey = false;
  for (float x = left + 2; x < left + 60 && !grey; x += 1) grey = column_has(x, gui::rgb(0x929BA7));
  EXPECT_TRUE(grey);
}

TEST_F(Element, TallFieldHasATransparentBorderAndRoomierBox) {
  open([](TextInput::Cx& cx) { return TextInput::make(cx, "", "邮箱"); },
       [](TextInput& ti) { ti.tall = true; });
  EXPECT_EQ(field().size.height, 47);
  EXPECT_EQ(d().pixel({field().left(), field().center().y}), gui::rgb(0xFFFFFF));
}

TEST_F(Element, AClickInAMaskedFieldLandsOnTheRightByte) {
  open([](TextInput::Cx& cx) { return TextInput::new_masked(cx, "密码"); });
  focus();
  d().type_text("中文12");
  d().draw();
  EXPECT_NE(d().dump().find("\"****\""), std::string::npos);
  const auto& line = *t().last_layout;
  const float x = text_bounds().left() + line.x_for_index(2) + 1;  // just after the second "*"
  d().click({x, text_bounds().center().y});
  EXPECT_EQ(t().caret(), 6u);
  EXPECT_TRUE(t().focus_handle.is_focused(*d().window()));
}

TEST_F(Element, ClicksAboveAndBelowTheTextGoToItsEnds) {
  open_form("hello world");
  d().draw();
  const gui::Bounds b = text_bounds();
  // The padding above and below the text row is still the field.
  d().click({b.center().x, b.bottom() + 2});
  EXPECT_EQ(t().caret(), 11u);
  d().click({b.center().x, b.top() - 2});
  EXPECT_EQ(t().caret(), 0u);
}

TEST_F(Element, DragSelectsAndShiftClickExtends) {
  open_form("hello world");
  d().draw();
  const auto& line = *t().last_layout;
  const gui::Bounds b = text_bounds();
  const float y = b.center().y;
  d().mouse_move({b.left() + line.x_for_index(1), y});
  d().mouse_down({b.left() + line.x_for_index(1), y});
  d().mouse_move({b.left() + line.x_for_index(4), y}, gui::MouseButton::Left);
  d().mouse_up({380, 250});  // released outside the field
  EXPECT_EQ(t().selected_range, (ByteRange{1, 4}));
  EXPECT_FALSE(t().selecting);
  d().mouse_move({b.left() + line.x_for_index(8), y});  // no drag any more
  EXPECT_EQ(t().selected_range, (ByteRange{1, 4}));
  // Shift-click moves the caret end, keeping the anchor: here across it.
  d().click({b.left() + line.x_for_index(9), y}, gui::MouseButton::Left, {.shift = true});
  EXPECT_EQ(t().selected_range, (ByteRange{1, 9}));
  d().click({b.left(), y}, gui::MouseButton::Left, {.shift = true});
  EXPECT_EQ(t().selected_range, (ByteRange{0, 1}));
  EXPECT_TRUE(t().selection_reversed);
}

TEST_F(Element, InputMethodGeometryOfAFormField) {
  open_form("ab中");
  auto none = edit([](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    return ti.character_index_for_point({1, 1}, w, cx);
  });
  EXPECT_FALSE(none);  // outside the field's text box
  const gui::Bounds b = text_bounds();
  const auto& line = *t().last_layout;
  auto index = edit([&](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    return ti.character_index_for_point({b.left() + line.x_for_index(5) - 1, b.bottom()}, w, cx);
  });
  EXPECT_EQ(index, 3u);  // UTF-16: after "ab中"
  auto rect = edit([&](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    return ti.bounds_for_range({1, 3}, b, w, cx);
  });
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->left(), b.left() + line.x_for_index(1));
  EXPECT_EQ(rect->right(), b.left() + line.x_for_index(5));
  EXPECT_EQ(rect->size.height, b.size.height);
}

struct Board : InputFixture {
  void open_board_at(float font_size, std::string text) {
    open([text](TextInput::Cx& cx) { return TextInput::with_text(cx, text, "write here"); },
         [font_size](TextInput& ti) {
           ti.multiline = true;
           ti.font_size = font_size;
         });
    d().draw();
  }
  float height() { return d().bounds("board-text-input")->size.height; }
  int rows() {
    int n = 0;
    for (const auto& p : t().lines) n += p.rows();
    return n;
  }
};

TEST_F(Board, HeightFollowsTheRowsWithinItsLimits) {
  open_board_at(30, "short");
  EXPECT_FLOAT_EQ(height(), 30 * 1.4f * 2);  // one short line: two rows
  set("a\nb\nc\n", {6, 6});
  d().draw();
  EXPECT_FLOAT_EQ(height(), 30 * 1.4f * 4);  // the empty line after the last line break counts
  std::string many;
  for (int i = 0; i < 40; ++i) many += "line\n";
  set(many, {0, 0});
  d().draw();
  EXPECT_FLOAT_EQ(height(), 1600);
}

TEST_F(Board, WrappedRowsGrowTheElementOneRenderLater) {
  open_board_at(20, "");
  set("one two three four five six seven eight nine ten eleven twelve thirteen", {0, 0});
  d().draw();
  d().draw();
  ASSERT_GT(rows(), 2);
  EXPECT_FLOAT_EQ(height(), 20 * 1.4f * static_cast<float>(rows()));
  // A click at the left of the second row lands on that row's first character.
  const auto& para = t().lines[0];
  const float h = t().line_height;
  d().click({para.origin.x + 1, para.origin.y + h * 1.5f});
  const std::size_t at = t().caret();
  auto pos = para.layout->position_for_index(at, h);
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->y, h);
  EXPECT_EQ(pos->x, 0);
}

TEST_F(Board, EnterUpAndDown) {
  open_board_at(20, "ab");
  focus();
  d().press("end");
  d().press("enter");
  d().type_text("cd");
  EXPECT_EQ(t().text(), "ab\ncd");
  d().draw();
  d().press("up");
  EXPECT_EQ(t().caret(), 2u);  // above the end of "cd": the end of "ab"
  d().press("up");             // the first row: stays in it
  EXPECT_EQ(t().caret(), 2u);
  d().press("shift-down");
  EXPECT_EQ(t().selected_range, (ByteRange{2, 5}));
  d().press("down");  // the last row: to the end
  EXPECT_EQ(t().caret(), 5u);
  d().key_down("enter", {.function = true});  // with the Windows key: not the board's
  EXPECT_EQ(t().text(), "ab\ncd");
  d().compose("x");
  d().press("enter");  // during a composition: not the board's
  EXPECT_EQ(t().text(), "ab\ncdx");
}

TEST_F(Board, SelectionHighlightsPerCharacter) {
  open_board_at(20, "ab");
  focus();
  d().press("ctrl-a");
  d().draw();
  const auto& para = t().lines[0];
  const float h = t().line_height;
  const float bx = para.layout->position_for_index(1, h)->x;
  const float y = para.origin.y + h / 2;
  const gui::Color highlight = d().pixel({para.origin.x + bx + 11, y});
  EXPECT_NE(highlight, gui::rgb(0xFFFFFF));  // the last character gets 12 px
  EXPECT_EQ(d().pixel({para.origin.x + bx + 14, y}), gui::rgb(0xFFFFFF));
}

TEST_F(Board, NarrowElementStillWrapsAtTwentyPixels) {
  host_width = 8;
  open_board_at(12, "abc def ghi");
  ASSERT_FALSE(t().lines.empty());
  const auto& layout = *t().lines[0].layout;
  EXPECT_EQ(layout.wrap_width(), 20);
  EXPECT_GT(layout.row_count(), 1);
}

// Heights at font 20 px (rows of 28 px): at least two rows, one per line, the empty row after a
// final line feed included, at most 1600 px.
struct RowsCase {
  const char* name;
  std::string text;
  float height;
};

class BoardRows : public Board, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(BoardRows, SetTheHeight) {
  open_board_at(20, GetParam().text);
  d().draw();
  EXPECT_FLOAT_EQ(height(), GetParam().height);
}

std::string lines(int n) {
  std::string s = "x";
  for (int i = 1; i < n; ++i) s += "\nx";
  return s;
}

INSTANTIATE_TEST_SUITE_P(Element, BoardRows,
                         ::testing::Values(RowsCase{"empty", "", 56}, RowsCase{"one line", "a", 56},
                                           RowsCase{"three lines", "a\nb\nc", 84},
                                           RowsCase{"two lines", "a\nb", 56},
                                           RowsCase{"two lines and a line feed", "a\nb\n", 84},
                                           RowsCase{"sixty lines", lines(60), 1600}),
                         [](const auto& p) {
                           std::string n;
                           for (char c : std::string(p.param.name))
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

// The text is drawn in the input's text colour, the placeholder in its own grey.
TEST_F(Board, TextAndPlaceholderColours) {
  open([](TextInput::Cx& cx) { return TextInput::with_text(cx, "", "写字"); },
       [](TextInput& ti) {
         ti.multiline = true;
         ti.font_size = 40;
         ti.text_color = 0xD36D61;
       });
  d().draw();
  auto has = [&](std::uint32_t rgb) {
    const auto& para = t().lines.at(0);
    for (float x = para.origin.x; x < para.origin.x + 90; x += 1)
      for (float y = para.origin.y; y < para.origin.y + 56; y += 1) {
        const gui::Color c = d().pixel({x, y});
        if (std::abs(c.r - int((rgb >> 16) & 0xFF)) < 24 &&
            std::abs(c.g - int((rgb >> 8) & 0xFF)) < 24 && std::abs(c.b - int(rgb & 0xFF)) < 24)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(has(0x8996A6));
  EXPECT_FALSE(has(0xD36D61));
  set("字字", {0, 0});
  d().draw();
  EXPECT_TRUE(has(0xD36D61));
  EXPECT_FALSE(has(0x000000));
}

// A caret at the end of a line is painted on that line, not at the start of the next.
TEST_F(Board, CaretAtALineEndStaysOnIt) {
  open_board_at(20, "ab\ncd");
  focus();
  set("ab\ncd", {2, 2});
  d().draw();
  ASSERT_EQ(t().lines.size(), 2u);
  const auto& first = t().lines[0];
  const float h = t().line_height;
  const auto pos = first.layout->position_for_index(2, h);
  ASSERT_TRUE(pos);
  const gui::Point at{first.origin.x + pos->x + 0.5f, first.origin.y + h / 2};
  EXPECT_EQ(d().pixel(at), gui::rgb(0x5984AA));
  const auto& second = t().lines[1];
  EXPECT_NE(d().pixel({second.origin.x + 0.5f, second.origin.y + h / 2}), gui::rgb(0x5984AA));
}

}  // namespace
}  // namespace workspace::input
