// Writing texts on the board: where a new text goes, the editor's press and drag, the finish,
// the toolbar's actions and layout, the grants, and pasting.
#include <gtest/gtest.h>

#include <cmath>

#include "board_fixture.hpp"
#include "desktop/gui/window/window.hpp"
#include "support/test_name.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using workspace::input::TextInput;

// Drives the text editor by direct calls rather than pointer events, so a test picks the exact
// point and hit. The press goes straight to tool_press whatever tool is selected, which is why
// most tests here don't set the Text tool first.
struct TextBoard : BoardFixture {
  using BoardFixture::BoardFixture;
  // f(board, window, cx) inside an update of the window and the board.
  template <class F>
  void on_board(F&& f) {
    (void)app.update_window(handle, [&](gui::Window& w, gui::App& a) {
      // The window and the board are both held in update here, so f can use the window, for focus
      // as an example, while it changes the board.
      board.update(a, [&](Board& b, Board::Cx& cx) { f(b, w, cx); });
    });
    // Drawing after the update lays the overlay out again, so a bounds() lookup right after a
    // helper sees the new state.
    driver->draw();
  }
  // hit names the object to reopen. Without it the press starts a new text, and the board still
  // works out from the point what the text attaches to.
  void press(float x, float y, std::optional<Id> hit = std::nullopt) {
    on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
      b.texts().tool_press(b, x, y, hit, w, cx);
    });
  }
  // Replaces the whole content in one call instead of sending keys. It dereferences the editor, so
  // an edit must be open.
  void type(std::string text) {
    on_board([&](Board& b, gui::Window&, Board::Cx& cx) {
      cx.update(b.texts().editor()->input,
                [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
    });
  }
  void finish() {
    on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.texts().finish(b, cx); });
  }
  void action(std::uint8_t code) {
    on_board([&](Board& b, gui::Window&, Board::Cx& cx) { b.texts().apply_action(b, code, cx); });
  }
  // The id comes from the selection that the finish leaves behind. The text must not be blank: a
  // blank finish clears the selection, and there would be nothing to dereference.
  Id write(float x, float y, std::string text) {
    press(x, y);
    type(std::move(text));
    finish();
    return *b().model.picked;
  }
  // Dereferenced without a check, so tests assert that the editor is open before they read through
  // this, copy() or input().
  const TextEditor& editor() const { return *b().texts().editor(); }
  // The editor's own copy of the text. It can differ from text(id), which reads the model, until
  // the edit is finished.
  const TextContent& copy() const { return *editor().object.as<TextContent>(); }
  const TextInput& input() const { return app.read(editor().input); }
  const SceneObject& object(const Id& id) const { return *b().model.doc.get(id); }
  const TextContent& text(const Id& id) const { return *object(id).as<TextContent>(); }
};

TEST(BoardText, ANewTextStartsAtThePressAndWaitsForItsFinish) {
  TextBoard f;
  f.press(120, 160);
  ASSERT_TRUE(f.b().texts().editor());
  const SceneObject& o = f.editor().object;
  // The press point becomes the top left corner, and a free text starts 360 wide and 70 high in
  // board units.
  EXPECT_EQ(o.frame, make_rect(120, 160, 360, 70));
  EXPECT_FALSE(o.attachment);
  EXPECT_EQ(o.title, "文字");
  EXPECT_EQ(f.copy().size, 24);
  EXPECT_EQ(f.copy().color, 0xD36D61u);
  EXPECT_FALSE(f.copy().bold);
  EXPECT_TRUE(f.b().model.doc.objects.empty());
  // The selection already names the new text although the document doesn't hold it yet, so looking
  // up the picked id can come back empty during an edit.
  EXPECT_EQ(f.b().model.picked, o.id);
  EXPECT_EQ(f.input().placeholder.view(), "输入文字…");
  EXPECT_TRUE(f.input().multiline);
  EXPECT_TRUE(f.d().bounds("text-editor-overlay"));
}

// The board locked mid-edit: the open text is closed and kept, a gesture under way finished, the
// select tool taken; a switch to the value the board holds tells nobody.
TEST(BoardText, TurningEditingOffClosesTheOpenEditAndASameValueSwitchIsSilent) {
  TextBoard f;
  // Text is chosen first so that finding Select after the lock proves a change of tool.
  f.on_board([](Board& b, gui::Window&, Board::Cx&) { b.model.set_tool(Tool::Text); });
  f.press(120, 160);
  f.type("你好");
  ASSERT_TRUE(f.b().texts().editor());
  // Pending notifications must be delivered before the count is read, or a late one from the
  // typing would be put down to the switch below.
  f.app.run_until_parked();
  const int before = f.h().objects_changed;
  // The board starts out editable, so this switch changes nothing: the count must stay and the
  // open edit must survive.
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.set_editable(true, cx); });
  f.app.run_until_parked();
  EXPECT_EQ(f.h().objects_changed, before);
  EXPECT_TRUE(f.b().texts().editor());
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.set_editable(false, cx); });
  f.app.run_until_parked();
  EXPECT_FALSE(f.b().texts().editor());
  EXPECT_EQ(f.b().model.tool, Tool::Select);
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);  // the typed text is kept, not lost
  EXPECT_EQ(f.text(f.b().model.doc.objects[0].id).text, "你好");
  const int after_off = f.h().objects_changed;
  EXPECT_GT(after_off, before);
  // The same silence is required in the locked state. Comparing with after_off rather than before
  // leaves out the notifications of the real switch.
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.set_editable(false, cx); });
  f.app.run_until_parked();
  EXPECT_EQ(f.h().objects_changed, after_off);
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.set_editable(true, cx); });
  f.app.run_until_parked();
  EXPECT_GT(f.h().objects_changed, after_off);  // both directions tell the listeners
  // A pen stroke under way is finished when the board locks, and the pen is put away.
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) {
    b.model.set_tool(Tool::Pen);
    b.pointer_down(300, 400, std::nullopt, cx);
    b.pointer_move(360, 420, true, cx);
  });
  // Without this check the Idle expectation below would also pass if the stroke had never begun.
  ASSERT_FALSE(std::holds_alternative<scene::gesture::Idle>(f.b().model.gesture));
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.set_editable(false, cx); });
  EXPECT_TRUE(std::holds_alternative<scene::gesture::Idle>(f.b().model.gesture));
  EXPECT_EQ(f.b().model.tool, Tool::Select);
}

// The texts' heights: one row is 1.4 × the size, and the text is stored as typed.
TEST(BoardText, FinishMeasuresRowsAndKeepsTheTextAsTyped) {
  TextBoard f;
  const Id one = f.write(100, 100, "  short  ");
  // The new text has size 24, so one row is 24 × 1.4 = 33.6. The finish replaces the starting
  // height of 70 with this measured one.
  EXPECT_FLOAT_EQ(f.object(one).frame.size.y, 33.6f);
  EXPECT_EQ(f.text(one).text, "  short  ");
  EXPECT_EQ(f.b().model.tool, Tool::Select);
  EXPECT_TRUE(f.b().texts().pressed());
  // A line break adds a full row: 2 × 33.6 = 67.2.
  const Id two = f.write(100, 300, "a\nb");
  EXPECT_FLOAT_EQ(f.object(two).frame.size.y, 67.2f);
  // One long run without spaces has to break inside the word to fit the width. The exact number of
  // rows depends on the font, so the test asks just for more than two.
  const Id wrapped = f.write(100, 500, std::string(200, 'w'));
  EXPECT_GT(f.object(wrapped).frame.size.y, 67.2f);
}

TEST(BoardText, ABlankFinishDropsANewTextAndDeletesAnOldOneUndoably) {
  TextBoard f;
  f.press(100, 100);
  // Spaces, line breaks and tabs alone count as blank, although a text with other characters keeps
  // its surrounding spaces.
  f.type(" \n \t");
  f.finish();
  EXPECT_TRUE(f.b().model.doc.objects.empty());
  EXPECT_FALSE(f.b().model.picked);

  const Id id = f.write(100, 100, "留下");
  // Passing the id as the hit reopens the stored text instead of starting a new one at that point.
  f.press(110, 110, id);
  ASSERT_TRUE(f.b().texts().editing(id));
  f.type("");
  f.finish();
  EXPECT_FALSE(f.b().model.doc.get(id));
  // With false, undo_redo takes a step back. The deletion by a blank finish must be an undo step
  // of its own, so the text returns under the same id.
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.undo_redo(false, cx); });
  ASSERT_TRUE(f.b().model.doc.get(id));
  EXPECT_EQ(f.text(id).text, "留下");
}

TEST(BoardText, ReopeningEditsTheSameObjectInOneUndoStep) {
  TextBoard f;
  const Id id = f.write(100, 100, "第一");
  f.press(110, 110, id);
  // committed is set for an edit of an object that the document already holds.
  ASSERT_TRUE(f.editor().committed);
  EXPECT_EQ(f.input().text(), "第一");
  // The caret is counted in bytes, not characters: the two characters take 6 bytes in UTF-8, and
  // reopening puts the caret after them.
  EXPECT_EQ(f.input().caret(), std::string("第一").size());
  f.type("第二");
  f.finish();
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  EXPECT_EQ(f.text(id).text, "第二");
  // A single step must bring back the earlier wording; if reopening and finishing each recorded a
  // step, one undo would not be enough.
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.undo_redo(false, cx); });
  EXPECT_EQ(f.text(id).text, "第一");
}

// ---------------------------------------------------------------- placement

enum class Under { Nothing, Picture, Video, CoursewarePage, CoursewareNumbered, PdfPage, PdfGap };

// name labels the case in the test output; under selects what is put on the board before the press
// and which expectations apply.
struct PlacementCase {
  const char* name;
  Under under;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

// Builds the object to write on, picks a point on it or beside it, presses there with no hit
// given, and then checks the attachment and the coordinate system of the new frame.
TEST_P(Placement, AttachesToWhatIsUnderThePress) {
  const PlacementCase& c = GetParam();
  TextBoard f;
  Id parent;
  // Two pages of 600 × 800 in their own units, which differ from the size of the PDF on the board.
  // That gives the page cases a scale to convert by.
  std::vector<Vec2> pages = {{600, 800}, {600, 800}};
  f.with([&](Board& b, Board::Cx& cx) {
    switch (c.under) {
      case Under::Nothing:
        break;
      case Under::Picture:
        parent = b.insert_object(ImageContent{Id::new_v4()}, "图", 400, 300, Vec2{100, 100}, cx);
        break;
      case Under::Video:
        parent =
            b.insert_object(VideoContent{Id::new_v4(), 0}, "视频", 400, 300, Vec2{100, 100}, cx);
        break;
      case Under::CoursewarePage:
      case Under::CoursewareNumbered:
        parent = b.insert_object(WebContent{"https://a.example/", HostedCourseware{}, Id::new_v4()},
                                 "课件", 400, 300, Vec2{100, 100}, cx);
        // The current page number is kept in the document, apart from the object. With no entry
        // the attachment has no page; with this entry it records 3.
        if (c.under == Under::CoursewareNumbered) b.model.doc.web_pages[parent] = 3;
        break;
      case Under::PdfPage:
      case Under::PdfGap:
        parent = b.insert_object(
            PdfContent{std::make_shared<const std::vector<Vec2>>(pages), Id::new_v4(), 0}, "讲义",
            400, 300, Vec2{100, 100}, cx);
        break;
    }
  });
  const Vec2 p{150, 130};
  std::optional<PdfPageRect> page;
  if (c.under == Under::PdfPage || c.under == Under::PdfGap) {
    // The page rectangles are asked for after the insert because they depend on where the PDF
    // object lies on the board and how large it is there.
    const auto on_board = f.b().model.doc.pdf_pages_on_board(*f.b().model.doc.get(parent));
    ASSERT_FALSE(on_board.empty());
    page = on_board.front();
  }
  Vec2 at = p;
  // Ten board units in from the page's corner, so the expected position on the page is 10 times
  // the scale on both axes.
  if (c.under == Under::PdfPage) at = {page->rect.position.x + 10, page->rect.position.y + 10};
  // One unit left of the page's edge, at a height where the page itself would be hit.
  if (c.under == Under::PdfGap) at = {page->rect.position.x - 1, page->rect.position.y + 10};
  f.press(at.x, at.y);
  ASSERT_TRUE(f.b().texts().editor());
  const SceneObject& o = f.editor().object;
  switch (c.under) {
    case Under::Nothing:
      EXPECT_FALSE(o.attachment);
      EXPECT_EQ(o.frame, make_rect(at.x, at.y, 360, 70));
      break;
    case Under::Picture:
    case Under::Video:
    case Under::CoursewarePage:
    case Under::CoursewareNumbered:
      ASSERT_TRUE(o.attachment);
      EXPECT_EQ(o.attachment->parent, parent);
      // The parent's size at the time of attaching is stored with the attachment.
      EXPECT_EQ(o.attachment->base_size, (Vec2{400, 300}));
      EXPECT_EQ(o.attachment->page, c.under == Under::CoursewareNumbered
                                        ? std::optional<std::uint64_t>(3)
                                        : std::nullopt);
      // An attached frame is measured from the parent's top left corner: 150 - 100 = 50 and 130 -
      // 100 = 30. The size stays 360 × 70 here.
      EXPECT_EQ(o.frame, make_rect(50, 30, 360, 70));
      break;
    case Under::PdfPage: {
      ASSERT_TRUE(o.attachment);
      EXPECT_EQ(o.attachment->page, page->page);
      EXPECT_EQ(o.attachment->base_size, (Vec2{600, 800}));
      // Page units per board unit. If the page were 300 wide on the board, mx would be 600 / 300 =
      // 2, the text would lie 20 units in and be 720 wide, and would still look 360 wide on the
      // board.
      const float mx = 600 / page->rect.size.x;
      const float my = 800 / page->rect.size.y;
      EXPECT_FLOAT_EQ(o.frame.position.x, 10 * mx);
      EXPECT_FLOAT_EQ(o.frame.position.y, 10 * my);
      EXPECT_FLOAT_EQ(o.frame.size.x, 360 * mx);
      EXPECT_FLOAT_EQ(o.frame.size.y, 70 * my);
      // Its size is in the page's units too.
      EXPECT_NEAR(f.input().font_size, 24 / mx * f.b().model.zoom, 0.01);
      break;
    }
    case Under::PdfGap:
      // The PDF's left edge is at x = 100, so the expectation applies just when the point one unit
      // beside the page still lies within the PDF.
      if (at.x >= 100) {
        EXPECT_FALSE(o.attachment);  // inside the PDF but beside its page: free
      }
      break;
  }
}

// gtest wants unique parameter names made of letters, digits and underscores, and these contain
// spaces, so they go through test_name.
INSTANTIATE_TEST_SUITE_P(Board, Placement,
                         ::testing::Values(PlacementCase{"free", Under::Nothing},
                                           PlacementCase{"picture", Under::Picture},
                                           PlacementCase{"video", Under::Video},
                                           PlacementCase{"courseware", Under::CoursewarePage},
                                           PlacementCase{"courseware page number",
                                                         Under::CoursewareNumbered},
                                           PlacementCase{"pdf page", Under::PdfPage},
                                           PlacementCase{"beside a pdf page", Under::PdfGap}),
                         [](const auto& p) { return testing_support::test_name(p.param.name); });

// grant and write are put into the board's locks as they are. plain_page and locked_text choose
// the setup and, for the locked text, where the press lands.
struct RefusalCase {
  const char* name;
  std::uint8_t grant;
  std::uint8_t write;
  bool plain_page;
  bool locked_text;
  const char* notice;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// A refused press must leave three things: no editor, the matching notice and an unchanged number
// of objects.
TEST_P(Refusal, WritesItsNoticeAndChangesNothing) {
  const RefusalCase& c = GetParam();
  TextBoard f;
  Id text;
  f.with([&](Board& b, Board::Cx& cx) {
    // The page covers 100 to 500 across and 100 to 400 down, so the press at (150, 150) lands on
    // it.
    if (c.plain_page)
      b.insert_object(WebContent{"https://a.example/", PlainAddress{}, Id::new_v4()}, "网页", 400,
                      300, Vec2{100, 100}, cx);
    // This text is present in all the cases, but far from (150, 150), so it affects just the case
    // that presses at (610, 610).
    text =
        b.insert_object(TextContent{"共享", 24, 0, false, {}}, "文字", 100, 40, Vec2{600, 600}, cx);
    if (c.locked_text) {
      // Listed as shared but not made editable, the text refuses an edit even though board writing
      // is on.
      BoardProbe::locks(b).shared_texts.insert(text);
      BoardProbe::locks(b).text_grant_mode = 1;
    }
    BoardProbe::locks(b).text_grant_mode = c.locked_text ? 1 : c.grant;
    BoardProbe::locks(b).board_write = c.write;
  });
  // The setup has already inserted objects, so the comparison is with this count and not with
  // zero.
  const std::size_t before = f.b().model.doc.objects.size();
  if (c.locked_text) {
    f.press(610, 610, text);
  } else {
    f.press(150, 150);
  }
  EXPECT_FALSE(f.b().texts().editor());
  EXPECT_EQ(f.b().notice, c.notice);
  EXPECT_EQ(f.b().model.doc.objects.size(), before);
}

// The first two cases show that both locks count: a grant of 0 refuses although write is 2, and a
// write of 0 refuses although grant is 2, with the same notice.
INSTANTIATE_TEST_SUITE_P(
    Board, Refusal,
    ::testing::Values(
        RefusalCase{"not granted", 0, 2, false, false, "现在不能添加文字，需要老师允许"},
        RefusalCase{"no board writing", 2, 0, false, false, "现在不能添加文字，需要老师允许"},
        RefusalCase{"ordinary web page", 2, 2, true, false,
                    "普通网页的内容和滚动各自独立，暂不能在上面加文字"},
        RefusalCase{"locked shared text", 1, 2, false, true, "此文字暂不可编辑"}),
    [](const auto& p) { return testing_support::test_name(p.param.name); });

// ---------------------------------------------------------------- the press and drag

gui::MouseMoveEvent held(float x, float y) {
  return {{x, y}, gui::MouseButton::Left, {}};
}
// A release at a window point, matching held(), so a press, a move and a release can be played
// through the editor without real events.
gui::MouseUpEvent up(float x, float y) {
  return {{x, y}, gui::MouseButton::Left, {}, 1};
}

struct DragCase {
  const char* name;
  float zoom;
  Vec2 to;     // pointer offset from the press, window pixels
  Vec2 moved;  // expected move, board units
};

class BandDrag : public ::testing::TestWithParam<DragCase> {};

// Runs one band drag on a new text. The band takes the move and the release even below the
// threshold; the threshold decides just whether the text moves.
TEST_P(BandDrag, MovesTheCopyOnlyPastTheThreshold) {
  const DragCase& c = GetParam();
  TextBoard f;
  // The zoom is set before the press, so the text is created and dragged at the same scale.
  f.with([&](Board& b, Board::Cx&) { b.model.zoom = c.zoom; });
  f.press(100, 100);
  const Vec2 start = f.editor().object.frame.position;
  bool taken = false;
  f.on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
    // Any start point will do, because the move is worked out from the difference between the
    // pointer positions and not from where the band is drawn.
    const float ox = b.bounds.origin.x + 400;
    const float oy = b.bounds.origin.y + 300;
    // The false says that the press is on the band and not on a control; the 0 is then no action
    // to run.
    b.texts().start_band_drag(b, false, 0, ox, oy, cx);
    taken = b.texts().drag_band(b, held(ox + c.to.x, oy + c.to.y), cx);
    EXPECT_TRUE(b.texts().release(b, up(ox + c.to.x, oy + c.to.y), w, cx));
  });
  EXPECT_TRUE(taken);
  const Vec2 now = f.editor().object.frame.position;
  EXPECT_NEAR(now.x - start.x, c.moved.x, 0.01);
  EXPECT_NEAR(now.y - start.y, c.moved.y, 0.01);
  if (c.moved == Vec2{}) {
    EXPECT_EQ(now, start);  // exactly, not merely nearly
  }
  EXPECT_TRUE(f.b().model.doc.objects.empty());  // the model waits for the finish
}

// The threshold is in window pixels, the move in board units: (60, 30) at zoom 2 becomes (30, 15).
// Once past the threshold the full offset counts, so 60 pixels at zoom 1 give 60 and not 56.
INSTANTIATE_TEST_SUITE_P(Board, BandDrag,
                         ::testing::Values(DragCase{"below the threshold", 1, {2, 1}, {0, 0}},
                                           DragCase{"just under 4 px", 1, {3.9f, 0}, {0, 0}},
                                           DragCase{"at zoom 1", 1, {60, 30}, {60, 30}},
                                           DragCase{"at zoom 2", 2, {60, 30}, {30, 15}}),
                         [](const auto& p) { return testing_support::test_name(p.param.name); });

// A release anywhere in the window is offered to the text band's drag first: it ends that drag
// and leaves a pen gesture under way alone; the next release, with no band drag, finishes it.
TEST(BoardText, AWindowReleaseEndsTheTextBandDragBeforeAnyGesture) {
  TextBoard f;
  f.press(100, 100);
  const Vec2 start = f.editor().object.frame.position;
  gui::Point at{};
  f.on_board([&](Board& b, gui::Window&, Board::Cx& cx) {
    at = {b.bounds.origin.x + 400, b.bounds.origin.y + 300};
    b.texts().start_band_drag(b, false, 0, at.x, at.y, cx);
    // The pen gesture is started on the model itself, not through the board's own press handling,
    // so the editor stays open and both a band drag and a stroke are under way at once.
    b.model.set_tool(Tool::Pen);
    b.model.pointer_down(300, 300);
  });
  f.d().mouse_move({at.x + 60, at.y + 30}, gui::MouseButton::Left);
  f.d().mouse_up({at.x + 60, at.y + 30});
  ASSERT_TRUE(f.b().texts().editor());
  EXPECT_NEAR(f.editor().object.frame.position.x - start.x, 60, 0.01);
  EXPECT_NEAR(f.editor().object.frame.position.y - start.y, 30, 0.01);
  // The first release must have been used up by the band; had it gone on to the board as well, the
  // stroke would already be finished.
  EXPECT_TRUE(std::holds_alternative<gesture::Ink>(f.b().model.gesture));
  // Released at a different point on purpose: if the band were still following the pointer, the
  // text would now be 90 and not 60 units from its start.
  f.d().mouse_up({at.x + 90, at.y + 50});
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  EXPECT_EQ(f.editor().object.frame.position.x - start.x, 60);  // the band stays where it went
}

TEST(BoardText, AnAttachedTextStaysInsideItsParent) {
  TextBoard f;
  Id picture;
  f.with([&](Board& b, Board::Cx& cx) {
    picture = b.insert_object(ImageContent{Id::new_v4()}, "图", 500, 300, Vec2{100, 100}, cx);
  });
  f.press(150, 150);
  ASSERT_TRUE(f.editor().object.attachment);
  // Both pushes go far beyond the picture in each axis. The text stops at (0, 0) and then, 360 ×
  // 70 inside 500 × 300, at (140, 230), so the whole frame stays inside and not just its corner.
  for (const Vec2 push : {Vec2{-900, -900}, Vec2{900, 900}}) {
    f.on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
      b.texts().start_band_drag(b, false, 0, 400, 300, cx);
      b.texts().drag_band(b, held(400 + push.x, 300 + push.y), cx);
      b.texts().release(b, up(400 + push.x, 300 + push.y), w, cx);
    });
    const Rect fr = f.editor().object.frame;
    EXPECT_EQ(fr.position, push.x < 0 ? (Vec2{0, 0}) : (Vec2{500 - 360, 300 - 70}));
  }
}

TEST(BoardText, AControlActsOnlyOnAReleaseThatDidNotDrag) {
  TextBoard f;
  f.press(100, 100);
  f.on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
    // The true marks a press on a control, and the code is the action to run on release if the
    // pointer hasn't dragged.
    b.texts().start_band_drag(b, true, text_edit::kLarger, 400, 300, cx);
    b.texts().drag_band(b, held(440, 300), cx);
    b.texts().release(b, up(440, 300), w, cx);
  });
  // A 40 pixel move turns the press into a drag: the text goes from x = 100 to 140 and the size
  // stays as it was.
  EXPECT_EQ(f.copy().size, 24);
  EXPECT_FLOAT_EQ(f.editor().object.frame.position.x, 140);
  f.on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
    b.texts().start_band_drag(b, true, text_edit::kLarger, 400, 300, cx);
    // (2, 1) is below the threshold, so the release counts as a click and Larger adds one step, 24
    // to 26.
    b.texts().drag_band(b, held(402, 301), cx);
    b.texts().release(b, up(402, 301), w, cx);
  });
  EXPECT_EQ(f.copy().size, 26);
  // A move without the button ends the press; a stray release is then not the editor's.
  bool second = true;
  f.on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
    b.texts().start_band_drag(b, true, text_edit::kLarger, 400, 300, cx);
    // The event that ends the press is still reported as taken, even though nothing moves.
    EXPECT_TRUE(b.texts().drag_band(b, {{400, 300}, std::nullopt, {}}, cx));
    second = b.texts().release(b, up(400, 300), w, cx);
  });
  EXPECT_FALSE(second);
  EXPECT_EQ(f.copy().size, 26);
  // Done finishes the edit and gives the board the focus.
  f.type("完");
  f.on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
    b.texts().start_band_drag(b, true, text_edit::kDone, 400, 300, cx);
    b.texts().release(b, up(400, 300), w, cx);
    // Focus is checked inside the update, where the window is at hand.
    EXPECT_TRUE(b.focus.is_focused(w));
  });
  EXPECT_FALSE(f.b().texts().editor());
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
}

// Real pointer events through the overlay's elements: the press never reaches the board.
TEST(BoardText, TheOverlayTakesItsOwnPresses) {
  TextBoard f;
  f.press(200, 200);
  const auto band = f.d().bounds("text-band-top");
  ASSERT_TRUE(band);
  const gui::Point from = band->center();
  // The pointer is first moved onto the band, as a real one would be, before the button goes down.
  f.d().mouse_move(from);
  f.d().mouse_down(from);
  f.d().mouse_move({from.x + 50, from.y + 20}, gui::MouseButton::Left);
  f.d().mouse_up({from.x + 50, from.y + 20});
  ASSERT_TRUE(f.b().texts().editor());
  // The text started at (200, 200), so the drag by (50, 20) puts it at (250, 220). Had the press
  // reached the board, the edit would have been finished instead.
  EXPECT_EQ(f.editor().object.frame.position, (Vec2{250, 220}));
  // Index 1 is the same number that the toolbar cases below use for larger.
  const auto larger = f.d().bounds(gui::ElementId(gui::SharedString("text-style"), 1));
  ASSERT_TRUE(larger);
  f.d().click(larger->center());
  ASSERT_TRUE(f.b().texts().editor());
  EXPECT_EQ(f.copy().size, 26);
  f.d().click(f.d().bounds("text-font")->center());
  ASSERT_TRUE(f.editor().font_menu);
  // The list items are numbered from 0, and item 2 is Song, in step with kFirstFont + 2.
  const auto song = f.d().bounds(gui::ElementId(gui::SharedString("text-font-item"), 2));
  ASSERT_TRUE(song);
  f.d().click(song->center());
  EXPECT_FALSE(f.editor().font_menu);
  EXPECT_EQ(f.copy().font, TextFont::Song);
  // A press on the empty board finishes the edit.
  f.type("好");
  // The text had to be typed first, since finishing a blank new one would leave no object to
  // count.
  f.d().click({1000, 800});
  EXPECT_FALSE(f.b().texts().editor());
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
}

TEST(BoardText, APressInTheInputClosesTheListAndLosingFocusFinishes) {
  TextBoard f;
  f.press(200, 200);
  f.action(text_edit::kFontMenu);
  ASSERT_TRUE(f.editor().font_menu);
  const auto input = f.d().bounds("board-text-input");
  ASSERT_TRUE(input);
  // The click may close the font list but not the edit, although it lands outside the list.
  f.d().click(input->center());
  ASSERT_TRUE(f.b().texts().editor());
  EXPECT_FALSE(f.editor().font_menu);
  // These keys go to whatever has the focus, so the text reaching the model also shows that the
  // click left the input focused.
  f.d().type_text("焦点");
  // Focus moving elsewhere (here to the board itself) finishes the edit into the model.
  f.on_board([](Board& b, gui::Window& w, Board::Cx&) { w.focus(b.focus); });
  f.app.run_until_parked();
  EXPECT_FALSE(f.b().texts().editor());
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  EXPECT_EQ(f.b().model.doc.objects[0].as<TextContent>()->text, "焦点");
}

TEST(BoardText, TheToolbarSitsAboveWhenThereIsRoomElseBelow) {
  TextBoard f;
  // The toolbar needs 36 pixels above the text. At y = 20 they aren't there, so it goes below:
  // past the border, the 70 high text and a gap of 4.
  f.press(100, 20);
  auto overlay = f.d().bounds("text-editor-overlay");
  auto bar = f.d().bounds("text-toolbar");
  ASSERT_TRUE(overlay && bar);
  EXPECT_NEAR(bar->top(), overlay->top() + 1 + 70 + 4, 0.01);  // inside the 1 px border
  // Nothing was typed, so this drops the first text and the next press starts afresh.
  f.finish();
  // At y = 36 the toolbar just fits, which pins the boundary between the two placements.
  f.press(100, 36);
  overlay = f.d().bounds("text-editor-overlay");
  bar = f.d().bounds("text-toolbar");
  EXPECT_NEAR(bar->top(), overlay->top() + 1 - 36, 0.01);
  // A text narrower than 120 pixels on screen still gets 120.
  f.finish();
  f.with([](Board& b, Board::Cx&) { b.model.zoom = 0.25f; });
  // At zoom 0.25 the 360 wide text would take 360 × 0.25 = 90 pixels, so the minimum applies.
  f.press(100, 200);
  EXPECT_FLOAT_EQ(f.d().bounds("text-editor-overlay")->size.width, 120);
}

// ---------------------------------------------------------------- the toolbar's actions

struct ActionCase {
  const char* name;
  TextFont font;
  bool bold;
  float size;
  float width;
  // Applied in order to the same text, so a case can check that steps add up.
  std::vector<std::uint8_t> actions;
  TextFont want_font;
  bool want_bold;
  float want_size;
  float want_width;
};

class ToolbarAction : public ::testing::TestWithParam<ActionCase> {};

// Tests the plain function behind the toolbar, with no board or window. The width is passed
// separately by reference because it belongs to the object's frame and not to the text content.
TEST_P(ToolbarAction, KeepsItsLimits) {
  const ActionCase& c = GetParam();
  TextContent t{"字", c.size, 0xD36D61, c.bold, c.font};
  float width = c.width;
  for (std::uint8_t a : c.actions) text_edit::apply_to_text(a, t, width);
  EXPECT_EQ(t.font, c.want_font);
  EXPECT_EQ(t.bold, c.want_bold);
  EXPECT_EQ(t.size, c.want_size);
  EXPECT_EQ(width, c.want_width);
}

using F = TextFont;
// Sizes move by 2 within 12 to 96: five steps take 24 to 34, and 13 stops at 12, not 11. Widths
// stay within 120 to 1200: narrower takes 60, so 150 would give 90 and stops at 120. Kai can't be
// bold: choosing it clears bold, and the bold action then does nothing. Codes without a meaning
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    Board, ToolbarAction,
    ::testing::Values(
        ActionCase{
            "five larger", F::Sans, false, 24, 360, {1, 1, 1, 1, 1}, F::Sans, false, 34, 360},
        ActionCase{"larger at 96", F::Sans, false, 96, 360, {1}, F::Sans, false, 96, 360},
        ActionCase{"smaller from 13", F::Sans, false, 13, 360, {0}, F::Sans, false, 12, 360},
        ActionCase{"smaller at 12", F::Sans, false, 12, 360, {0}, F::Sans, false, 12, 360},
        ActionCase{"narrower", F::Sans, false, 24, 360, {3}, F::Sans, false, 24, 300},
        ActionCase{"narrower from 150", F::Sans, false, 24, 150, {3}, F::Sans, false, 24, 120},
        ActionCase{"wider from 1180", F::Sans, false, 24, 1180, {4}, F::Sans, false, 24, 1200},
        ActionCase{"bold on kai", F::Kai, false, 24, 360, {2}, F::Kai, false, 24, 360},
        ActionCase{"bold off sans", F::Sans, true, 24, 360, {2}, F::Sans, false, 24, 360},
        ActionCase{"kai drops bold", F::Sans, true, 24, 360, {33}, F::Kai, false, 24, 360},
        ActionCase{"sans keeps bold", F::Sans, true, 24, 360, {32}, F::Sans, true, 24, 360},
        ActionCase{
            "unknown codes", F::Sans, false, 24, 360, {7, 22, 36, 255}, F::Sans, false, 24, 360}),
    [](const auto& p) { return testing_support::test_name(p.param.name); });

TEST(BoardText, ActionsRestyleTheInputAndTheTypefaceCarriesToTheNextText) {
  TextBoard f;
  f.press(100, 100);
  f.action(text_edit::kFirstColor + 5);
  // Colour, font and size are checked on the copy or on the input because the input holds its own
  // style; a change that reached just the copy would not show while typing.
  EXPECT_EQ(f.copy().color, 0x243449u);
  EXPECT_EQ(f.input().text_color, 0x243449u);
  f.action(text_edit::kFontMenu);
  EXPECT_TRUE(f.editor().font_menu);
  EXPECT_EQ(f.d().bounds("text-font-list").has_value(), true);
  f.action(text_edit::kFirstFont + 2);
  EXPECT_FALSE(f.editor().font_menu);
  EXPECT_FALSE(f.d().bounds("text-font-list"));
  EXPECT_EQ(f.input().font, TextFont::Song);
  // The typeface for the next text is kept with the board's texts and not in the editor, so it
  // outlives this edit.
  EXPECT_EQ(f.b().texts().next_font(), TextFont::Song);
  f.action(text_edit::kLarger);
  EXPECT_FLOAT_EQ(f.input().font_size, 26);
  // The text is still blank and is dropped here, yet its typeface carries over to the next one.
  f.finish();
  f.press(100, 400);
  EXPECT_EQ(f.copy().font, TextFont::Song);
}

// ---------------------------------------------------------------- grants

TEST(BoardText, GrantsKeepOrWithdrawTheOpenEdit) {
  TextBoard f;
  const Id shared = f.write(100, 100, "共享的字");
  // Sends a new grant state. The shared set stays the same, so the calls differ just in whether
  // writing is granted and which shared texts may be edited.
  auto grant = [&](bool granted, IdSet editable) {
    f.on_board([&](Board& b, gui::Window&, Board::Cx& cx) {
      b.set_text_edit_grants(granted, editable, IdSet{shared}, cx);
    });
  };
  // A new text survives a grant, however the editable set looks.
  f.press(100, 400);
  // The new text is in neither set. It must not be mistaken for a shared text that has lost its
  // permission.
  grant(true, {});
  EXPECT_TRUE(f.b().texts().editor());
  // Editing a shared text: kept while listed, withdrawn once it is not.
  f.finish();
  grant(true, {shared});
  f.press(110, 110, shared);
  ASSERT_TRUE(f.b().texts().editing(shared));
  f.type("改了但没提交");
  f.action(text_edit::kFirstFont + 1);
  // Sending the same grant again during an edit must not disturb it or its unfinished changes.
  grant(true, {shared});
  EXPECT_TRUE(f.b().texts().editing(shared));
  // Withdrawing cancels the edit, unlike a lost focus or a locked board, which finish it. Both the
  // wording and the typeface in the model must be the old ones.
  grant(true, {});
  EXPECT_FALSE(f.b().texts().editor());
  EXPECT_EQ(f.b().notice, "文字编辑权限已收回，未提交的修改已取消");
  EXPECT_EQ(f.text(shared).text, "共享的字");
  EXPECT_EQ(f.text(shared).font, TextFont::Sans);
  // Now locked: the press refuses.
  f.press(110, 110, shared);
  EXPECT_FALSE(f.b().texts().editor());
  EXPECT_EQ(f.b().notice, "此文字暂不可编辑");
  // Not granted: a new text is withdrawn as well.
  grant(true, {shared});
  f.press(100, 600);
  // The shared text is still listed as editable, but without the general grant that doesn't keep
  // the new text open.
  grant(false, {shared});
  EXPECT_FALSE(f.b().texts().editor());
}

// ---------------------------------------------------------------- pasting

struct PasteCase {
  const char* name;
  float inset;
  float zoom;
  // Where the default paste should land in view coordinates, before the conversion to board units.
  gui::Point press;
};

class PastePoint : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastePoint, DefaultsLeftOfAndAboveTheCentre) {
  const PasteCase& c = GetParam();
  TextBoard f(gui::Size{1200, 800});
  f.with([&](Board& b, Board::Cx&) {
    b.left_inset = c.inset;
    b.model.zoom = c.zoom;
    // The paste places its text the way the text tool does, so a different tool is chosen to see
    // that it comes back.
    b.model.set_tool(Tool::Pen);
  });
  f.on_board([](Board& b, gui::Window& w, Board::Cx& cx) {
    b.texts().paste(b, "一行\n两行", std::nullopt, w, cx);
  });
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  const SceneObject& o = f.b().model.doc.objects[0];
  // Converted with the model's own zoom and offset, so the table can stay in pixels at both zoom
  // levels.
  const Vec2 at = f.b().model.to_board({c.press.x, c.press.y});
  EXPECT_NEAR(o.frame.position.x, at.x, 0.01);
  EXPECT_NEAR(o.frame.position.y, at.y, 0.01);
  EXPECT_EQ(o.as<TextContent>()->text, "一行\n两行");
  EXPECT_EQ(f.b().model.tool, Tool::Pen);  // put back
}

// The point is the centre of the area right of the inset, less half of a new text's 360 × 70. With
// no inset: 600 - 180 = 420 and 400 - 35 = 365. An inset of 200 moves the centre to 700, giving
// 520. At zoom 2 the halves double: 700 - 360 = 340 and 400 - 70 = 330.
INSTANTIATE_TEST_SUITE_P(Board, PastePoint,
                         ::testing::Values(PasteCase{"no inset", 0, 1, {420, 365}},
                                           PasteCase{"inset 200", 200, 1, {520, 365}},
                                           PasteCase{"inset 200 at zoom 2", 200, 2, {340, 330}}),
                         [](const auto& p) { return testing_support::test_name(p.param.name); });

// A paste aimed at an existing text goes in at its caret: nothing of the text is lost, and one
// undo takes the paste back out.
TEST(BoardText, APasteOntoATextKeepsItsTextAndIsOneUndoStep) {
  TextBoard f(gui::Size{1200, 800});
  // Placed so that the default paste point for this window, (420, 365), falls inside it: the text
  // is 360 wide and one row of 33.6 high from (400, 350).
  const Id id = f.write(400, 350, "老师的字");
  f.on_board([](Board& b, gui::Window& w, Board::Cx& cx) {
    b.texts().paste(b, "粘贴", std::nullopt, w, cx);
  });
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  // Opening the text puts the caret at its end, so the pasted words follow the old ones.
  EXPECT_EQ(f.text(id).text, "老师的字粘贴");
  f.on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.undo_redo(false, cx); });
  EXPECT_EQ(f.text(id).text, "老师的字");
}

TEST(BoardText, APasteFinishesTheOpenEditAndARefusedOneLeavesTheToolAlone) {
  TextBoard f(gui::Size{1200, 800});
  f.press(50, 50);
  f.type("先写的");
  f.on_board([](Board& b, gui::Window& w, Board::Cx& cx) {
    // A given point replaces the default one. The open edit has to be finished first, which is why
    // its text comes first in the document.
    b.texts().paste(b, "后贴的", gui::Point{700, 600}, w, cx);
  });
  ASSERT_EQ(f.b().model.doc.objects.size(), 2u);
  EXPECT_EQ(f.b().model.doc.objects[0].as<TextContent>()->text, "先写的");
  EXPECT_EQ(f.b().model.doc.objects[1].as<TextContent>()->text, "后贴的");
  f.with([](Board& b, Board::Cx&) {
    BoardProbe::locks(b).text_grant_mode = 0;
    // A tool other than Select and Text, so either kind of change by the refused paste would show.
    b.model.set_tool(Tool::Eraser);
  });
  f.on_board([](Board& b, gui::Window& w, Board::Cx& cx) {
    b.texts().paste(b, "不行", std::nullopt, w, cx);
  });
  EXPECT_EQ(f.b().model.doc.objects.size(), 2u);
  EXPECT_EQ(f.b().notice, "现在不能添加文字，需要老师允许");
  EXPECT_EQ(f.b().model.tool, Tool::Eraser);
}

// ---------------------------------------------------------------- routing and painting

TEST(BoardText, PressesRouteByTool) {
  TextBoard f;
  Id page;
  f.with([&](Board& b, Board::Cx& cx) {
    page = b.insert_object(WebContent{"https://a.example/", PlainAddress{}, Id::new_v4()}, "网页",
                           300, 200, Vec2{600, 100}, cx);
    b.model.set_tool(Tool::Pen);
  });
  // These are real clicks in the window; on_screen turns the board point into a window point.
  // (700, 150) lies on the page, where the pen is refused.
  f.d().click(f.on_screen({700, 150}));
  EXPECT_EQ(f.b().notice, "普通网页的内容和滚动各自独立，暂不能附着共享笔迹");
  f.with([](Board& b, Board::Cx&) {
    BoardProbe::locks(b).board_write = 0;
    // Cleared so that the next expectation can't be met by the notice left from the click before.
    b.notice.clear();
  });
  f.d().click(f.on_screen({100, 500}));
  EXPECT_EQ(f.b().notice, "现在不能在白板上写字，需要老师允许（或等连接恢复）");
  f.with([](Board& b, Board::Cx&) {
    BoardProbe::locks(b).board_write = 2;
    b.model.set_tool(Tool::Text);
  });
  f.d().click(f.on_screen({100, 500}));
  ASSERT_TRUE(f.b().texts().editor());
  f.d().type_text("双击");  // the click left the keyboard focus in the editor
  EXPECT_EQ(f.input().text(), "双击");
  f.d().click(f.on_screen({1000, 800}));          // finishes; the tool is Select now
  ASSERT_EQ(f.b().model.doc.objects.size(), 2u);  // the page and the text
  Id id;
  // Picks the text out by its content type, so the test doesn't depend on the order of the two
  // objects.
  for (const SceneObject& o : f.b().model.doc.objects)
    if (o.as<TextContent>()) id = o.id;
  EXPECT_EQ(f.b().model.tool, Tool::Select);
  EXPECT_FALSE(f.b().texts().editor());
  // Ten units inside the text's corner at (100, 500), well within its single row.
  const gui::Point on_text = f.on_screen({110, 510});
  f.d().click(on_text);
  EXPECT_FALSE(f.b().texts().editor());  // one click selects
  // A second press at the same point right after the first click makes the double click.
  f.d().mouse_down(on_text, gui::MouseButton::Left);
  f.d().mouse_up(on_text);
  EXPECT_TRUE(f.b().texts().editing(id)) << "a double click edits";
}

TEST(BoardText, TextsPaintInTheirColourAndTheEditedOneOnlyOnce) {
  TextBoard f;
  f.with([&](Board& b, Board::Cx& cx) {
    // Full blocks fill their cells with solid colour, so sampled pixels show the text colour
    // itself and not the softened edges of thin strokes.
    b.insert_object(TextContent{"████████", 40, 0xD36D61, false, {}}, "文字", 400, 60,
                    Vec2{100, 100}, cx);
  });
  f.settle();
  int painted = 0;
  // Samples 50 points, 4 pixels apart, along one line through the row. Needing just more than 5
  // matches, within a tolerance, keeps the test independent of the exact glyph widths.
  for (float x = 100; x < 300; x += 4)
    if (testing::close_to(f.d().pixel({x, 130}), 0xD36D61, 40)) ++painted;
  EXPECT_GT(painted, 5);
}

TEST(BoardText, BrokenUtf8NeverBreaksShapingOrTheCaret) {
  TextBoard f;
  f.press(100, 100);
  // Covers bytes that no UTF-8 text can contain, a three-byte character cut off after two bytes
  // before a line break, and a lead byte at the very end with nothing after it.
  const std::string broken = std::string("a\xff\xfe") + "中\xe4\xb8" + "\n\xc3";
  f.type(broken);
  f.on_board([](Board& b, gui::Window& w, Board::Cx& cx) {
    cx.update(b.texts().editor()->input, [&](TextInput& t, TextInput::Cx& c) {
      // The string is 10 bytes long, so 12 steps back reach the start even if each broken byte
      // counts as a step, and the remaining ones check that the caret stays there.
      for (int i = 0; i < 12; ++i) t.place_caret(t.grapheme_start_before(t.caret()), c);
      // Selects from the start to the end in bytes, so the replacement below, which has no range
      // of its own, takes out the broken text as a whole.
      t.extend_selection(t.content.size(), c);
      t.replace_text_in_range(std::nullopt, "好", w, c);
    });
  });
  f.finish();
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  // This time the broken bytes stay in, so the finish has to measure them and still arrive at a
  // height.
  const Id id = f.write(100, 400, broken);
  EXPECT_GT(f.object(id).frame.size.y, 0);
}

}  // namespace
}  // namespace scene
