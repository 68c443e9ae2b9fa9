// The lock rule, where undo and redo go, and what the keys do.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "support/test_name.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

// Pins down when an object is locked, which history an undo goes to, and what keys and pointer
// presses do on a board that holds shared objects. Two tables write the lock sets and flags
// through BoardProbe, then ask is_locked or call undo_redo. An undo that is not local leaves the
// board's own undo list alone and emits an event, which the fixture's listener has recorded once
// the app has run until parked. The key tests must focus the object board before they press
// anything; most later tests call the board's methods directly within a turn and check the state
// they leave.
Id id_of(int n) {
  Id id;
  id.bytes[15] = static_cast<std::uint8_t>(n);
  id.bytes[6] = 0x40;
  return id;
}

// The defaults describe a local object with no sharing rules in force, so a row names only what
// differs. Designated initialisers must follow the order of the fields, so a new field has to fit
// the order the rows use.
struct LockCase {
  const char* name;
  // board state
  bool in_shared_texts = false;
  bool editable = false;        // listed in editable_texts
  bool other_editable = false;  // editable_texts holds another id only
  // With 1, shared texts in the editable set may be changed; with 2 no text rules apply, and a
  // shared text stays locked even when it is listed.
  std::uint8_t grant = 2;
  bool in_shared_ids = false;
  bool may_edit_shared = false;
  bool in_shared_ink = false;
  // For shared ink this listing decides, and board_write does not stand in for it.
  bool writable = false;
  std::uint8_t board_write = 2;
  bool locked = false;
};

class LockRule : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockRule, Applies) {
  const LockCase& c = GetParam();
  BoardFixture f;
  const Id id = id_of(1);
  // The sets are written and the answer is read in a single turn, so nothing else can update the
  // locks in between.
  const bool locked = f.with([&](Board& b, Board::Cx&) {
    if (c.in_shared_texts) BoardProbe::locks(b).shared_texts.insert(id);
    if (c.editable) BoardProbe::locks(b).editable_texts.insert(id);
    // Shows that an editable set which is merely not empty does not help; the object's own id has
    // to be in it.
    if (c.other_editable) BoardProbe::locks(b).editable_texts.insert(id_of(2));
    BoardProbe::locks(b).text_grant_mode = c.grant;
    if (c.in_shared_ids) BoardProbe::locks(b).shared_ids.insert(id);
    BoardProbe::locks(b).may_edit_shared = c.may_edit_shared;
    if (c.in_shared_ink) BoardProbe::locks(b).shared_ink_ids.insert(id);
    if (c.writable) BoardProbe::locks(b).writable_ink_ids.insert(id);
    BoardProbe::locks(b).board_write = c.board_write;
    return b.is_locked(id);
  });
  EXPECT_EQ(locked, c.locked);
}

// The rules add up, so passing one does not excuse an object from the next. The editable text that
// is also a shared material has grant 1 and is listed, which satisfies the text rule, but with
// may_edit_shared false it is locked all the same.
INSTANTIATE_TEST_SUITE_P(
    Board, LockRule,
    ::testing::Values(LockCase{.name = "a local object is free", .locked = false},
                      LockCase{.name = "a shared text while no text rules apply",
                               .in_shared_texts = true,
                               .editable = true,
                               .grant = 2,
                               .locked = true},
                      LockCase{.name = "a granted editable shared text",
                               .in_shared_texts = true,
                               .editable = true,
                               .grant = 1,
                               .may_edit_shared = true,
                               .locked = false},
                      LockCase{.name = "a granted shared text not in the editable set",
                               .in_shared_texts = true,
                               .other_editable = true,
                               .grant = 1,
                               .locked = true},
                      LockCase{.name = "an editable text still obeys the material lock",
                               .in_shared_texts = true,
                               .editable = true,
                               .grant = 1,
                               .in_shared_ids = true,
                               .may_edit_shared = false,
                               .locked = true},
                      LockCase{.name = "a shared material without edit rights",
                               .in_shared_ids = true,
                               .locked = true},
                      LockCase{.name = "a shared material with edit rights",
                               .in_shared_ids = true,
                               .may_edit_shared = true,
                               .locked = false},
                      LockCase{.name = "shared ink with no writable ids whatever board write says",
                               .in_shared_ink = true,
                               .board_write = 2,
                               .locked = true},
                      LockCase{.name = "shared ink listed as writable",
                               .in_shared_ink = true,
                               .writable = true,
                               .locked = false},
                      LockCase{.name = "shared ink that is also a shared object and writable",
                               .in_shared_ids = true,
                               .may_edit_shared = true,
                               .in_shared_ink = true,
                               .writable = true,
                               .locked = false}),
    [](const auto& p) { return testing_support::test_name(p.param.name); });

// Local takes a step from the board's own undo list. The other two leave that list alone and emit
// InkUndoRequested or LayoutUndoRequested.
enum class Route { Local, Ink, Layout };

// Rows are filled in by position, so the order of the fields matters: two flags swapped by mistake
// would still compile and would quietly test another case.
struct UndoCase {
  const char* name;
  enum class Selected { None, LocalPicture, SharedPicture, SharedInk, Text } selected;
  Tool tool = Tool::Select;
  bool text_pressed = false;
  bool targets_ink = false;
  // Routing to the shared histories is tested with 1; a value of 2 stands for a board outside a
  // class, where undo stays local.
  std::uint8_t board_write = 1;
  bool any_shared = false;  // shared_ids holds some other object
  Route route;
};

class UndoRouting : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoRouting, GoesWhereTheRulesSay) {
  const UndoCase& c = GetParam();
  BoardFixture f;
  const std::size_t undo_before = f.with([&](Board& b, Board::Cx& cx) {
    // The three inserts also fill the local history, so a local undo has a step to take and can be
    // told apart by the count.
    const Id picture = b.insert_object(ImageContent{id_of(9)}, "图", 100, 80, Vec2{10, 10}, cx);
    const Id text =
        b.insert_object(TextContent{"字", 24, 0, false, {}}, "文字", 40, 30, Vec2{300, 10}, cx);
    const Id ink = b.insert_object(InkContent{make_points({{1, 1}, {20, 20}}), {30, 30}, 0, 3},
                                   "笔迹", 30, 30, Vec2{500, 10}, cx);
    // Clears whatever the inserts left picked, so that the None rows really start without a
    // selection.
    b.model.picked.reset();
    using S = UndoCase::Selected;
    switch (c.selected) {
      case S::None:
        break;
      case S::LocalPicture:
        b.model.picked = picture;
        break;
      case S::SharedPicture:
        // Only the material set is touched here, and only the ink set in the next case, so each
        // selection is shared in just one way.
        BoardProbe::locks(b).shared_ids.insert(picture);
        b.model.picked = picture;
        break;
      case S::SharedInk:
        BoardProbe::locks(b).shared_ink_ids.insert(ink);
        b.model.picked = ink;
        break;
      case S::Text:
        b.model.picked = text;
        break;
    }
    // No object on the board has this id. It only makes the shared set non-empty, which matters to
    // tools that work with nothing selected.
    if (c.any_shared) BoardProbe::locks(b).shared_ids.insert(id_of(77));
    // The tool and flags are set after the inserts, so that no side effect of inserting can
    // disturb the state the row asks for.
    b.model.tool = c.tool;
    b.texts().set_pressed(c.text_pressed);
    BoardProbe::locks(b).undo_targets_ink = c.targets_ink;
    BoardProbe::locks(b).board_write = c.board_write;
    return b.model.doc.undo_list.size();
  });
  f.with([&](Board& b, Board::Cx& cx) { b.undo_redo(false, cx); });
  // The listener's records are read only after this, when the pending events have been delivered.
  f.app.run_until_parked();
  const std::size_t undo_after = f.b().model.doc.undo_list.size();
  // A local undo sends neither event, so Local is what remains when both lists are empty.
  Route got = Route::Local;
  if (!f.h().ink_undo.empty()) got = Route::Ink;
  if (!f.h().layout_undo.empty()) got = Route::Layout;
  EXPECT_EQ(got, c.route);
  // Going to a shared history must not cost the board a step of its own; only the local route
  // shortens the list, by exactly one.
  EXPECT_EQ(undo_after, c.route == Route::Local ? undo_before - 1 : undo_before);
  EXPECT_EQ(f.h().ink_undo.size() + f.h().layout_undo.size(), c.route == Route::Local ? 0u : 1u);
  if (c.route == Route::Ink) {
    // The route is also written back to the flag, whatever the row set at first: selected shared
    // ink starts with false here and must end with true.
    EXPECT_TRUE(f.b().locks().undo_targets_ink);
  }
  if (c.route == Route::Layout) {
    // The reverse of the ink case: the shared picture row starts with the flag true, and the
    // layout route clears it.
    EXPECT_FALSE(f.b().locks().undo_targets_ink);
  }
}

using S = UndoCase::Selected;
// The order of the rules shows where rows conflict. A pressed text stays local although the flag
// points at ink and shared objects exist. With the eraser and nothing selected the flag decides,
// so false gives Local even with shared objects around, while the select tool in the same state
// goes to the layout.
INSTANTIATE_TEST_SUITE_P(
    Board, UndoRouting,
    ::testing::Values(UndoCase{"a pressed text is undone locally", S::Text, Tool::Pen, true, true,
                               1, true, Route::Local},
                      UndoCase{"a text press without selection is local", S::None, Tool::Pen, true,
                               true, 1, true, Route::Local},
                      UndoCase{"the eraser aimed at local history", S::None, Tool::Eraser, false,
                               false, 1, true, Route::Local},
                      UndoCase{"the eraser after shared ink goes to ink", S::None, Tool::Eraser,
                               false, true, 1, true, Route::Ink},
                      UndoCase{"box select aimed at local history", S::None, Tool::BoxSelect, false,
                               false, 1, true, Route::Local},
                      UndoCase{"outside a class always local", S::SharedInk, Tool::Pen, false, true,
                               2, true, Route::Local},
                      UndoCase{"selected shared ink asks the ink history", S::SharedInk,
                               Tool::Select, false, false, 1, false, Route::Ink},
                      UndoCase{"a selected text is local", S::Text, Tool::Select, false, false, 1,
                               true, Route::Local},
                      UndoCase{"a selected shared picture asks the layout", S::SharedPicture,
                               Tool::Select, false, true, 1, false, Route::Layout},
                      UndoCase{"a selected local picture is local", S::LocalPicture, Tool::Select,
                               false, false, 1, true, Route::Local},
                      UndoCase{"the pen with nothing selected asks the ink history", S::None,
                               Tool::Pen, false, false, 1, false, Route::Ink},
                      UndoCase{"select with shared objects asks the layout", S::None, Tool::Select,
                               false, false, 1, true, Route::Layout},
                      UndoCase{"pan without shared objects is local", S::None, Tool::Pan, false,
                               false, 1, false, Route::Local},
                      UndoCase{"the text tool after ink asks the ink history", S::None, Tool::Text,
                               false, true, 1, true, Route::Ink}),
    [](const auto& p) { return testing_support::test_name(p.param.name); });

TEST(BoardKeys, CtrlIsThePlatformKeyAndPasteStaysInert) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(ImageContent{id_of(3)}, "图", 100, 80, Vec2{10, 10}, cx);
  });
  ASSERT_TRUE(f.d().focus("object-board"));
  // Starts from the pen so that a ctrl-v mistaken for a plain v would show, since v alone switches
  // to Select.
  f.with([&](Board& b, Board::Cx&) { b.model.tool = Tool::Pen; });
  f.d().press("ctrl-v");
  EXPECT_EQ(f.b().model.tool, Tool::Pen);  // no tool change, nothing pasted
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  // Without ctrl the letter must do nothing; the same key with ctrl then removes the object, and
  // with shift added brings it back.
  f.d().press("z");
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  f.d().press("ctrl-z");
  EXPECT_EQ(f.b().model.doc.objects.size(), 0u);
  f.d().press("ctrl-shift-z");
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  f.d().press("v");
  EXPECT_EQ(f.b().model.tool, Tool::Select);
  struct KeyTool {
    const char* key;
    Tool tool;
  };
  // Each key asks for a tool other than the one before it, starting from Select, so a press that
  // did nothing would fail.
  for (const auto [key, tool] :
       {KeyTool{"p", Tool::Pen}, KeyTool{"e", Tool::Eraser}, KeyTool{"t", Tool::Text},
        KeyTool{"h", Tool::Pan}, KeyTool{"m", Tool::BoxSelect}, KeyTool{"v", Tool::Select}}) {
    f.d().press(key);
    EXPECT_EQ(f.b().model.tool, tool) << key;
  }
  // The rectangle is a mode of the pen and not a tool of its own, so the tool reads Pen and a
  // separate flag tells them apart.
  f.d().press("r");
  EXPECT_EQ(f.b().model.tool, Tool::Pen);
  EXPECT_TRUE(f.b().model.rectangle);
  // The tool is already Pen, yet pressing p must still clear the rectangle flag.
  f.d().press("p");
  EXPECT_FALSE(f.b().model.rectangle);
}

TEST(BoardKeys, WithoutToolsOnlyPagingAndEscapeAct) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(ImageContent{id_of(3)}, "图", 100, 80, Vec2{10, 10}, cx);
    // Switched off after the insert, so there is an object and an undo step on which the keys
    // below could act if they were let through.
    b.set_editable(false, cx);
  });
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().press("ctrl-z");
  f.d().press("delete");
  EXPECT_EQ(f.b().model.tool, Tool::Select);
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  // Paging changes only what is in view, not the document, and so still works; the first visible
  // page goes to index 1.
  f.d().press("pagedown");
  EXPECT_EQ(f.b().model.visible_pages().first, 1u);
  f.d().press("escape");
  EXPECT_FALSE(f.b().model.picked);
}

TEST(BoardKeys, DeleteTakesOnlyUnlockedSelectedObjects) {
  BoardFixture f;
  const int before = f.with([&](Board& b, Board::Cx& cx) {
    const Id a =
        b.insert_object(TextContent{"a", 24, 0, false, {}}, "文字", 40, 30, Vec2{10, 10}, cx);
    const Id c =
        b.insert_object(TextContent{"c", 24, 0, false, {}}, "文字", 40, 30, Vec2{90, 10}, cx);
    // Both are listed as shared texts and neither as editable, which is enough to lock them.
    BoardProbe::locks(b).shared_texts.insert(a);
    BoardProbe::locks(b).shared_texts.insert(c);
    b.model.selection = {a, c};
    return 0;
  });
  (void)before;
  // Delivers the events of the two inserts before the count is taken; otherwise they could arrive
  // later and pass for the effect of the delete.
  f.app.run_until_parked();
  const int heard = f.h().objects_changed;
  f.with([&](Board& b, Board::Cx& cx) { b.delete_selection(cx); });
  f.app.run_until_parked();
  EXPECT_EQ(f.b().model.doc.objects.size(), 2u);  // both locked
  EXPECT_GT(f.h().objects_changed, heard);        // but the change still ran
}

TEST(BoardChanges, EmptyDocumentDropsReadingViewsAndSelection) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    const auto sizes = std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{600, 800}});
    const Id pdf = b.insert_object(PdfContent{sizes, id_of(5), 0}, "p", 300, 400, Vec2{0, 0}, cx);
    // Gives the PDF a reading view, so that both the view and the selection refer to an object
    // that is about to disappear.
    b.model.doc.scroll_pdf(pdf, {0, 0}, std::nullopt);
    b.model.selection = {pdf};
    // Emptying the list directly goes round the normal delete, so the cleanup has to come from
    // objects_changed alone.
    b.model.doc.objects.clear();
    b.objects_changed(cx);
  });
  EXPECT_TRUE(f.b().model.doc.pdf_views.empty());
  EXPECT_TRUE(f.b().model.selection.empty());
}

TEST(BoardChanges, PickedSharedInkTargetsTheInkHistory) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    const Id local = b.insert_object(ImageContent{id_of(3)}, "图", 100, 80, Vec2{10, 10}, cx);
    // Set to true first, so the check shows that picking a local object leaves the flag as it was.
    BoardProbe::locks(b).undo_targets_ink = true;
    b.model.picked = local;
    b.objects_changed(cx);
    EXPECT_TRUE(b.locks().undo_targets_ink);  // neither shared ink nor a shared material
    // This id is never inserted as an object; being picked and being in the lock sets is enough
    // for the rule to apply.
    const Id ink = id_of(8);
    // The id is both a shared material and shared ink, and the ink rule has to win. The flag
    // starts as false so that the change can be seen.
    BoardProbe::locks(b).shared_ids.insert(ink);
    BoardProbe::locks(b).shared_ink_ids.insert(ink);
    BoardProbe::locks(b).undo_targets_ink = false;
    b.model.picked = ink;
    b.objects_changed(cx);
    EXPECT_TRUE(b.locks().undo_targets_ink);
  });
}

TEST(BoardChanges, CascadeWrapsAfterFiveAndKeepsClearOfTheInset) {
  BoardFixture f;
  std::vector<Rect> frames;
  f.with([&](Board& b, Board::Cx& cx) {
    b.left_inset = 236;
    // Six inserts without a position: five take the steps of the cascade and the sixth shows it
    // starting again.
    for (int i = 0; i < 6; ++i) {
      const Id id = b.insert_object(ImageContent{id_of(i)}, "图", 50, 50, std::nullopt, cx);
      // The frame is copied out at once, since the pointer from `get` may not outlive the next
      // insert.
      frames.push_back(b.model.doc.get(id)->frame);
    }
  });
  // The inset shifts only the horizontal start, to 236 + 60 = 296; the top stays at 60. The next
  // picture is 36 further right, at 332.
  EXPECT_FLOAT_EQ(frames[0].position.x, 236 + 60);
  EXPECT_FLOAT_EQ(frames[0].position.y, 60);
  EXPECT_FLOAT_EQ(frames[1].position.x, 36 + 236 + 60);
  EXPECT_EQ(frames[5].position, frames[0].position);
}

TEST(BoardChanges, LockedPictureIsSelectedNotRaisedOrMoved) {
  BoardFixture f;
  Id first, second;
  f.with([&](Board& b, Board::Cx& cx) {
    first = b.insert_object(ImageContent{id_of(1)}, "一", 200, 200, Vec2{100, 100}, cx);
    // Inserted last, so it is at the back of the list, which is the top. Raising an object means
    // moving it there.
    second = b.insert_object(ImageContent{id_of(2)}, "二", 200, 200, Vec2{600, 100}, cx);
    BoardProbe::locks(b).shared_ids.insert(first);
    b.model.tool = Tool::Select;
    // Pressing a locked object must still pick it, but without starting a drag or changing the
    // order.
    b.pointer_down(150, 150, first, cx);
    EXPECT_EQ(b.model.picked, first);
    EXPECT_TRUE(std::holds_alternative<gesture::Idle>(b.model.gesture));
    EXPECT_EQ(b.model.doc.objects.back().id, second);
    // With the set empty the object is free again, and the very same press now raises it.
    BoardProbe::locks(b).shared_ids.clear();
    b.pointer_down(150, 150, first, cx);
    EXPECT_EQ(b.model.doc.objects.back().id, first);  // raised once unlocked
  });
}

TEST(BoardChanges, EraserIdleWithoutWritePermissionAndSkipsLockedInk) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    // The line lies at y = 110 from x = 100 to 200, and each pass below runs along it from 150 to
    // 160. Only the permissions can therefore decide whether it is hit.
    const Id ink = b.insert_object(InkContent{make_points({{0, 10}, {100, 10}}), {100, 20}, 0, 4},
                                   "笔迹", 100, 20, Vec2{100, 100}, cx);
    b.model.tool = Tool::Eraser;
    // With no permission to write, the pass must do nothing, even though this stroke is still
    // local.
    BoardProbe::locks(b).board_write = 0;
    b.pointer_down(150, 110, std::nullopt, cx);
    b.pointer_up(160, 110, cx);
    EXPECT_EQ(b.model.doc.objects.size(), 1u);
    BoardProbe::locks(b).board_write = 1;
    // Writing is allowed again, but the stroke is now shared and not listed as writable, so the
    // eraser has to skip it.
    BoardProbe::locks(b).shared_ink_ids.insert(ink);
    b.pointer_down(150, 110, std::nullopt, cx);
    b.pointer_up(160, 110, cx);
    EXPECT_EQ(b.model.doc.objects.size(), 1u);
    // The count alone would not prove this, as a cut could also leave one object; the same id
    // shows that the stroke was not replaced.
    EXPECT_EQ(b.model.doc.objects[0].id, ink);
    BoardProbe::locks(b).writable_ink_ids.insert(ink);
    b.pointer_down(150, 110, std::nullopt, cx);
    b.pointer_up(160, 110, cx);
    // The pass may remove the stroke entirely or leave pieces with new ids. Either way the
    // original id must be gone from the front.
    EXPECT_TRUE(b.model.doc.objects.empty() || !(b.model.doc.objects[0].id == ink));
    // Erasing shared ink turns the next undo towards the ink history, on which the eraser rows of
    // the routing table depend.
    EXPECT_TRUE(b.locks().undo_targets_ink);
  });
}

}  // namespace
}  // namespace scene
