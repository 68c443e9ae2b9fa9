// The input-method bridge: Qt's input-method events and queries reach the focused element's
// handler in UTF-16 ranges; typed keys nobody took arrive as text.
#include <gtest/gtest.h>

#include <QWidget>

#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;
using Log = std::vector<std::string>;

// Answers queries from fixed values and logs the edits it is sent without applying them, so the
// text stays "ab中": three UTF-16 units but five UTF-8 bytes.
struct FakeHandler final : InputHandler {
  Log* log;
  std::string text = "ab中";
  explicit FakeHandler(Log* l) : log(l) {}
  std::optional<std::string> text_for_range(Utf16Range r, Utf16Range* adjusted, Window&,
                                            App&) override {
    // The range counts UTF-16 units while the string holds UTF-8. Units 1..3 become bytes 1..5,
    // which gives "b中".
    const ByteRange b = from_utf16(text, r);
    // Converted back from the byte range, so the caller learns which units the returned text
    // really covers.
    if (adjusted) *adjusted = to_utf16(text, b);
    return text.substr(b.start, b.size());
  }
  std::optional<SelectedTextRange> selected_text_range(Window&, App&) override {
    return SelectedTextRange{{1, 3}, true};
  }
  std::optional<Utf16Range> marked_text_range(Window&, App&) override {
    // The range itself is fixed; what matters to the bridge is whether there is one.
    return marked ? std::optional(Utf16Range{0, 1}) : std::nullopt;
  }
  void unmark_text(Window&, App&) override { log->push_back("unmark"); }
  void replace_text_in_range(std::optional<Utf16Range> r, std::string_view t, Window&,
                             App&) override {
    // Ends the composition, so a second empty compose finds nothing marked and logs nothing.
    marked = false;
    log->push_back(
        "replace " +
        (r ? std::to_string(r->start) + ".." + std::to_string(r->end) : std::string("-")) + " '" +
        std::string(t) + "'");
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view t,
                                      std::optional<Utf16Range> sel, Window&, App&) override {
    marked = true;
    log->push_back("mark '" + std::string(t) + "'" +
                   (sel ? " at " + std::to_string(sel->start) : std::string()));
  }
  std::optional<Bounds> bounds_for_range(Utf16Range, Window&, App&) override {
    return Bounds{{5, 6}, {2, 20}};
  }
  std::optional<std::size_t> character_index_for_point(Point, Window&, App&) override { return 0; }
  bool hides_text(Window&, App&) override { return hidden; }
  bool marked = false;
  bool hidden = false;
};

// Order matters: the handler takes the log's address, and the harness paints during its
// construction, which already uses the focus handle and the handler.
struct InputMethod : ::testing::Test {
  Log log;
  FocusHandle focus;
  std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(&log);
  Harness h{[this](Window&, Context<Root>&) {
    // The canvas offers the handler while it paints, so the tests draw after each change of focus.
    // The second box can take focus but offers no handler.
    return into_element(
        div()
            .size_full()
            .child(div().id("field").size(px(40)).track_focus(focus).child(
                canvas([](Bounds, Window&, App&) { return 0; },
                       [this](Bounds, int&, Window& w, App&) { w.handle_input(focus, handler); })
                    .size(px(10))))
            .child(div().id("other").size(px(40)).focusable()));
  }};
  // Asks the native widget, the same way in that Qt's own input-method queries use.
  QVariant query(Qt::InputMethodQuery q) {
    return h.d().window()->native_widget()->inputMethodQuery(q);
  }
};

TEST_F(InputMethod, EventsReachOnlyTheFocusedHandler) {
  // Nothing has focus yet, so the text reaches no handler.
  h.d().type_text("x");
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(h.d().focus("field"));
  h.d().draw();
  h.d().type_text("你好");
  h.d().compose("ni", 1);
  h.d().compose("nih");
  h.d().compose("");  // composition cancelled: the marked text goes
  h.d().compose("");  // nothing marked: nothing to do
  h.d().key_down("q");
  h.d().key_down("q", {.control = true});  // not text
  // Seven inputs leave five entries: the second empty compose and the control key add none.
  EXPECT_EQ(log, (Log{"replace - '你好'", "mark 'ni' at 1", "mark 'nih'", "replace - ''",
                      "replace - 'q'"}));
  ASSERT_TRUE(h.d().focus("other"));
  h.d().draw();
  h.d().type_text("y");
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(InputMethod, QueriesAnswerFromTheHandler) {
  EXPECT_FALSE(query(Qt::ImEnabled).toBool());
  ASSERT_TRUE(h.d().focus("field"));
  h.d().draw();
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("ab中"));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 1);  // reversed: the caret is the start
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 3);
  // The selection 1..3 counted in UTF-16 units, where 中 is a single unit.
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), QString::fromUtf8("b中"));
  EXPECT_EQ(query(Qt::ImCursorRectangle).toRectF(), QRectF(5, 6, 2, 20));
  handler->hidden = true;
  // The hints are a set of flags, so only this bit is tested. No redraw is needed, as the query
  // asks the handler at that moment.
  EXPECT_TRUE(query(Qt::ImHints).toInt() & Qt::ImhHiddenText);
  // Hidden text is withheld from the input method even though the handler still holds it.
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString());
}

}  // namespace
}  // namespace gui
