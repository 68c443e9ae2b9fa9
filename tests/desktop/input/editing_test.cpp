// Editing a text input through its key bindings and the input method: grapheme steps,
// selection, the limits, paste, undo, compositions, masked and read-only inputs.
#include "desktop/gui/platform/clipboard.hpp"
#include "fixture.hpp"

namespace workspace::input {
namespace {

using gui::ByteRange;
using testing::InputFixture;
using testing::Log;

struct Editing : InputFixture {};

TEST_F(Editing, GraphemeClustersMoveAndDeleteAsOne) {
  open_form();
  focus();
  // a + combining acute: one cluster of two code points.
  set("a\xCC\x81", {3, 3});
  d().press("backspace");
  EXPECT_EQ(t().text(), "");
  // thumbs-up with a skin-tone modifier, then x.
  const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  set(thumbs + "x", {9, 9});
  d().press("left");
  EXPECT_EQ(t().caret(), 8u);
  d().press("left");
  EXPECT_EQ(t().caret(), 0u);
  d().press("right");
  EXPECT_EQ(t().caret(), 8u);
  d().press("delete");
  EXPECT_EQ(t().text(), thumbs);
  d().press("shift-left");
  EXPECT_EQ(t().selected_range, (ByteRange{0, 8}));
}

TEST_F(Editing, MalformedTextStillMovesOnItsCharacters) {
  // Text that did not come through the input method may hold stray or truncated sequences,
  // which Qt decodes to more UTF-16 units than there are characters.
  open_form();
  focus();
  struct Case {
    std::string text;
    std::vector<std::size_t> stops;  // the caret stops, from 0 to the end
  };
  const Case cases[] = {
      {"a\xF0\x9F\x98", {0, 1, 4}},          // a truncated 4-byte sequence at the end
      {"\xED\xA0\x80x", {0, 3, 4}},          // an encoded surrogate
      {"\xF4\x90\x80\x80yz", {0, 4, 5, 6}},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    const std::string name = ::testing::PrintToString(c.text);
    set(c.text, {0, 0});
    d().draw();
    EXPECT_EQ(t().last_layout->closest_index_for_x(1e6f), c.text.size()) << name;
    for (std::size_t i = 1; i < c.stops.size(); ++i) {
      d().press("right");
      EXPECT_EQ(t().caret(), c.stops[i]) << "right in " << name;
    }
    d().press("right");
    EXPECT_EQ(t().caret(), c.stops.back()) << "right at the end of " << name;
    for (std::size_t i = c.stops.size() - 1; i-- > 0;) {
      d().press("left");
      EXPECT_EQ(t().caret(), c.stops[i]) << "left in " << name;
    }
  }
}

TEST_F(Editing, SelectionExtendsAndReversesAcrossItsAnchor) {
  open_form();
  focus();
  set("abcdef", {5, 5});
  struct Step {
    const char* key;
    ByteRange range;
    bool reversed;
  };
  const Step steps[] = {{"shift-left", {4, 5}, true},   {"shift-left", {3, 5}, true},
                        {"shift-right", {4, 5}, true},  {"shift-right", {5, 5}, true},
                        {"shift-right", {5, 6}, false}, {"left", {5, 5}, false}};
  for (const Step& s : steps) {
    d().press(s.key);
    EXPECT_EQ(t().selected_range, s.range) << s.key;
    EXPECT_EQ(t().selection_reversed, s.reversed) << s.key;
  }
  set("abcdef", {1, 4});
  d().press("right");  // collapses to the end without moving further
  EXPECT_EQ(t().selected_range, (ByteRange{4, 4}));
  d().press("ctrl-a");
  EXPECT_EQ(t().selected_range, (ByteRange{0, 6}));
  d().press("home");
  EXPECT_EQ(t().caret(), 0u);
  d().press("end");
  EXPECT_EQ(t().caret(), 6u);
  // Nothing to remove at the ends.
  d().press("delete");
  EXPECT_EQ(t().text(), "abcdef");
  EXPECT_EQ(t().selected_range, (ByteRange{6, 6}));
  set("abcdef", {0, 0});
  d().press("backspace");
  EXPECT_EQ(t().text(), "abcdef");
  EXPECT_EQ(t().selected_range, (ByteRange{0, 0}));
  d().press("left");
  EXPECT_EQ(t().caret(), 0u);
}

TEST_F(Editing, ByteLimitRefusesWholeEdits) {
  open_form();
  focus();
  set(std::string(kMaxBytes, 'a'), {kMaxBytes, kMaxBytes});
  d().type_text("b");
  EXPECT_EQ(t().content.size(), kMaxBytes);
  set(std::string(kMaxBytes, 'a'), {0, 3});
  d().type_text("xyz");
  EXPECT_EQ(t().content.view().substr(0, 4), "xyza");
  EXPECT_EQ(t().selected_range, (ByteRange{3, 3}));
  // A paste that would pass the limit inserts nothing at all.
  set(std::string(kMaxBytes - 2, 'a'), {0, 0});
  gui::write_to_clipboard({.text = "123"});
  d().press("ctrl-v");
  EXPECT_EQ(t().content.size(), kMaxBytes - 2);
}

TEST_F(Editing, BoardCharacterLimitCountsCharactersNotBytes) {
  open_board();
  focus();
  set(std::string(kMaxBoardChars, 'a'), {kMaxBoardChars, kMaxBoardChars});
  d().type_text("b");
  EXPECT_EQ(t().content.size(), kMaxBoardChars);
  set(std::string(kMaxBoardChars, 'a'), {0, 1});
  d().type_text("中");  // same count of characters, more bytes
  EXPECT_EQ(t().content.size(), kMaxBoardChars + 2);
}

TEST_F(Editing, PasteNormalisesLineBreaksPerMode) {
  open_form();
  focus();
  gui::write_to_clipboard({.text = "a\r\nb"});
  d().press("ctrl-v");
  EXPECT_EQ(t().text(), "a\r b");
  gui::write_to_clipboard({.png = std::string("not text")});
  d().press("ctrl-v");  // an item without text: nothing
  EXPECT_EQ(t().text(), "a\r b");
}

TEST_F(Editing, BoardPasteTurnsCarriageReturnsIntoLineFeeds) {
  open_board();
  focus();
  gui::write_to_clipboard({.text = "a\r\nb\rc"});
  d().press("ctrl-v");
  EXPECT_EQ(t().text(), "a\nb\nc");
}

TEST_F(Editing, BoardUndoAndRedoStepThroughEachEdit) {
  open_board();
  focus();
  d().type_text("a");
  d().type_text("b");
  d().type_text("c");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    d().press("ctrl-z");
    seen.push_back(t().text());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "a", "", ""}));
  d().press("ctrl-shift-z");
  EXPECT_EQ(t().text(), "a");
  EXPECT_EQ(t().caret(), 1u);
  EXPECT_FALSE(t().redo_stack.empty());
  d().type_text("z");
  EXPECT_TRUE(t().redo_stack.empty());
  EXPECT_TRUE(log.empty());  // the board input takes its own undo
}

TEST_F(Editing, BoardUndoKeepsAHundredEntries) {
  open_board();
  focus();
  for (int i = 0; i < 101; ++i) d().type_text(i % 2 ? "x" : "y");
  ASSERT_EQ(t().undo_stack.size(), kMaxUndo);
  EXPECT_EQ(t().undo_stack.front().view(), "y");  // the empty text before the first edit is gone
}

TEST_F(Editing, BackspaceAtTheStartStillCountsAsAnEdit) {
  open_board("ab");
  focus();
  edit([](TextInput& ti, gui::Window&, TextInput::Cx&) {
    ti.redo_stack.push_back(gui::SharedString("later"));
    return 0;
  });
  d().press("backspace");  // caret at 0
  EXPECT_EQ(t().text(), "ab");
  ASSERT_EQ(t().undo_stack.size(), 1u);
  EXPECT_EQ(t().undo_stack.back().view(), "ab");
  EXPECT_TRUE(t().redo_stack.empty());
  d().press("backspace");  // same text again: no duplicate entry
  EXPECT_EQ(t().undo_stack.size(), 1u);
}

TEST_F(Editing, ACompositionIsOneUndoEntry) {
  open_board("x");
  focus();
  d().press("end");
  d().compose("n");
  d().compose("ni");
  d().compose("你", 1);
  EXPECT_TRUE(t().composing());
  EXPECT_EQ(t().text(), "x你");
  EXPECT_TRUE(t().undo_stack.empty());
  d().press("ctrl-z");  // no undo during a composition
  EXPECT_EQ(t().text(), "x你");
  d().type_text("你");
  EXPECT_FALSE(t().composing());
  EXPECT_EQ(t().text(), "x你");
  EXPECT_EQ(t().undo_stack, (std::vector<gui::SharedString>{gui::SharedString("x")}));
  d().press("ctrl-z");
  EXPECT_EQ(t().text(), "x");
}

TEST_F(Editing, ReplaceAndMarkPlacesTheInnerSelection) {
  open_form("前xy后");
  focus();
  edit([](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    ti.replace_and_mark_text_in_range(gui::Utf16Range{1, 3}, "中文", gui::Utf16Range{0, 1}, w, cx);
    return 0;
  });
  EXPECT_EQ(t().text(), "前中文后");
  EXPECT_EQ(t().marked_range, (ByteRange{3, 9}));
  EXPECT_EQ(t().range_to_utf16(t().selected_range), (gui::Utf16Range{1, 2}));
  // An empty composition text removes the marked text and ends the mark.
  edit([](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    ti.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt, w, cx);
    return 0;
  });
  EXPECT_EQ(t().text(), "前后");
  EXPECT_FALSE(t().marked_range);
  EXPECT_EQ(t().selected_range, (ByteRange{3, 3}));
}

TEST_F(Editing, TextForRangeAcrossASplitSurrogate) {
  open_form(
      "a\xF0\x9F\x98\x80"
      "b");  // a 😀 b
  gui::Utf16Range adjusted{99, 99};
  auto text = edit([&](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    return ti.text_for_range({0, 2}, &adjusted, w, cx);
  });
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "a\xF0\x9F\x98\x80");
  EXPECT_EQ(adjusted, (gui::Utf16Range{0, 3}));
  EXPECT_EQ(t().range_from_utf16({2, 2}), (ByteRange{5, 5}));
  EXPECT_EQ(t().range_from_utf16({1, 99}), (ByteRange{1, 6}));
}

TEST_F(Editing, MaskedInputHidesItsText) {
  open([](TextInput::Cx& cx) { return TextInput::new_masked(cx, "密码"); });
  focus();
  d().type_text("secret");
  EXPECT_EQ(t().text(), "secret");
  gui::write_to_clipboard({.text = "clip"});
  d().press("ctrl-a");
  d().press("ctrl-c");
  d().press("ctrl-x");
  EXPECT_EQ(gui::read_from_clipboard()->text, "clip");
  EXPECT_EQ(t().text(), "secret");
  auto text = edit([](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    return ti.text_for_range({0, 3}, nullptr, w, cx);
  });
  EXPECT_FALSE(text);
  edit([](TextInput& ti, gui::Window&, TextInput::Cx& cx) {
    ti.toggle_revealed(cx);
    return 0;
  });
  EXPECT_FALSE(edit([](TextInput& ti, gui::Window& w, TextInput::Cx& cx) {
    return ti.text_for_range({0, 3}, nullptr, w, cx);
  }));
  d().press("ctrl-v");  // paste still inserts
  EXPECT_EQ(t().text(), "clip");
}

TEST_F(Editing, ReadOnlyInputRefusesEveryEditButCopies) {
  open_form("hello");
  focus();
  edit([](TextInput& ti, gui::Window&, TextInput::Cx& cx) {
    ti.set_editable(false, cx);
    ti.selected_range = {1, 3};
    return 0;
  });
  d().type_text("x");
  gui::write_to_clipboard({.text = "clip"});
  d().press("ctrl-v");
  d().press("ctrl-x");
  EXPECT_EQ(t().text(), "hello");
  EXPECT_EQ(gui::read_from_clipboard()->text, "el");  // the cut still copied
  set("hello", {5, 5});
  edit([](TextInput& ti, gui::Window&, TextInput::Cx& cx) {
    ti.set_editable(false, cx);
    return 0;
  });
  d().press("backspace");
  EXPECT_EQ(t().text(), "hello");
  EXPECT_EQ(t().selected_range, (ByteRange{4, 5}));  // the selection it made stays
}

TEST_F(Editing, UndoInAFormFieldReachesTheEnclosingView) {
  open_form("abc");
  focus();
  d().type_text("d");  // at the caret, 0
  d().press("ctrl-z");
  EXPECT_EQ(t().text(), "dabc");
  EXPECT_EQ(log, (Log{"host undo"}));
  d().press("ctrl-shift-z");  // nobody takes redo: nothing happens
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace workspace::input
