// The history checks' judgements over what both rooms show: strokes compared by identity,
// attachment and exact frame in id order; when an ink history step has reached both rooms; the
// teacher's text right after each edit; the layout steps' agreement, change and restoration.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/layout_check/layout_history.hpp"
#include "desktop/room_checks/ink_history_check.hpp"
#include "desktop/room_checks/stroke_snapshot.hpp"
#include "desktop/room_checks/text_sync_check.hpp"

namespace {

using room_checks::BoardTextItem;
using room_checks::StrokeSnapshot;
using scene::Id;
using scene::SceneObject;

// The first byte decides the order among the ids used here. The last byte gives an id a non-zero
// tail, so a comparison or copy that stopped early could show.
Id id_of(std::uint8_t first, std::uint8_t last = 0) {
  Id id;
  id.bytes[0] = first;
  id.bytes[15] = last;
  return id;
}

SceneObject stroke(Id id, float x, float y, float w, float h) {
  SceneObject o;
  o.id = id;
  o.content = scene::InkContent{};
  o.frame = {{x, y}, {w, h}};
  return o;
}

// An empty string means that the body finished without a failure, which the sentence table at the
// end uses for its passing cases. Only CheckFailure is caught; another exception goes on to the
// test framework and fails the test.
std::string failure_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const check_support::CheckFailure& failed) {
    return failed.sentence;
  }
  return "";
}

TEST(StrokeSnapshots, InkOnlySortedByUnsignedIdBytesWithAttachmentAndPage) {
  // 0x80 is negative when read as a signed byte and would then sort before 0x7f, so this pair
  // tells the two comparisons apart.
  SceneObject attached = stroke(id_of(0x80), 1, 2, 3, 4);
  attached.attachment = scene::Attachment{7, id_of(9), {100, 100}};
  SceneObject text;
  // The lowest id on the board: if text were not dropped, it would come first in the list.
  text.id = id_of(0x01);
  text.content = scene::TextContent{"字", 20, 0, false, {}};
  const std::vector<SceneObject> board = {attached, stroke(id_of(0x7f, 1), 5, 6, 7, 8), text};
  const auto list = room_checks::stroke_snapshots(board);
  ASSERT_EQ(list.size(), 2u);
  // 0x7f before 0x80: bytes compared unsigned, the text dropped.
  EXPECT_EQ(list[0], (StrokeSnapshot{id_of(0x7f, 1), std::nullopt, std::nullopt, 5, 6, 7, 8}));
  // The snapshot holds the parent before the page, the reverse of the attachment's initialiser, so
  // 7 and id_of(9) change places here.
  EXPECT_EQ(list[1], (StrokeSnapshot{id_of(0x80), id_of(9), 7, 1, 2, 3, 4}));
  EXPECT_TRUE(room_checks::stroke_snapshots({}).empty());
  // Another drawing order gives the same list.
  const std::vector<SceneObject> reversed = {board[2], board[1], board[0]};
  // Two rooms may hold the same strokes in different drawing order; sorting by id is what lets
  // their lists be compared directly.
  EXPECT_EQ(room_checks::stroke_snapshots(reversed), list);
}

// In order: id, parent, page, x, y, width and height. Parent and page are both set, so that cases
// can take one away.
StrokeSnapshot base_stroke() {
  return {id_of(1), id_of(2), 3, 10, 20, 30, 40};
}

// Edits a fresh copy, so each case differs from the base in just the one field it names.
StrokeSnapshot changed(const std::function<void(StrokeSnapshot&)>& edit) {
  StrokeSnapshot s = base_stroke();
  edit(s);
  return s;
}

TEST(StrokeSnapshots, EqualityIsExactInEveryField) {
  const StrokeSnapshot base = base_stroke();
  struct Case {
    const char* name;
    StrokeSnapshot other;
    bool equal;
  };
  // The height case moves 40 to the next float, about 0.000004 higher, and must already be
  // unequal: the history checks look for exact restoration, so a tolerance would hide small drift.
  const Case cases[] = {
      {"the same", base, true},
      {"free against attached", changed([](StrokeSnapshot& s) { s.parent.reset(); }), false},
      {"another parent", changed([](StrokeSnapshot& s) { s.parent = id_of(5); }), false},
      {"no page against a page", changed([](StrokeSnapshot& s) { s.page.reset(); }), false},
      {"last bit of the height",
       changed([](StrokeSnapshot& s) { s.height = std::nextafter(s.height, 1e9f); }), false},
      {"another id", changed([](StrokeSnapshot& s) { s.id = id_of(9); }), false},
  };
  for (const Case& c : cases) EXPECT_EQ(base == c.other, c.equal) << c.name;
  const StrokeSnapshot not_a_number =
      changed([](StrokeSnapshot& s) { s.x = std::numeric_limits<float>::quiet_NaN(); });
  // NaN differs from itself, so a frame that holds one never counts as agreement, even between
  // identical snapshots.
  EXPECT_FALSE(not_a_number == not_a_number);
}

TEST(InkHistoryStep, ConvergesOnlyOnBothRoomsSavedSettledEqualAndCounted) {
  using room_checks::ink_history_check::RoomInk;
  const std::vector<StrokeSnapshot> two = {{id_of(1), {}, {}, 0, 0, 1, 1},
                                           {id_of(2), {}, {}, 5, 5, 1, 1}};
  // Keeps the second stroke, the state expected after the first one has been removed.
  const std::vector<StrokeSnapshot> one = {two[1]};
  // Revision 12, settled, with both strokes. Most cases set it against a recorded revision of 11.
  const RoomInk acting{12, true, two};
  struct Case {
    const char* name;
    RoomInk acting;
    RoomInk other;
    std::uint64_t recorded;
    bool removed;
    bool converged;
  };
  // The recorded revision is the one from before the action, and a room must be past it: 12
  // against 11 counts, 12 against 12 means the action has not been saved. Equal rooms are not
  // enough either, because both may still show the old state. The stroke count decides that: with
  // two strokes in all, a removal must leave one and any other step must show two.
  const Case cases[] = {
      {"reached both", acting, acting, 11, false, true},
      {"the other lags", acting, {11, true, two}, 11, false, false},
      {"the action not saved yet", acting, acting, 12, false, false},
      {"recorded above", acting, acting, 13, false, false},
      {"acting not settled", {12, false, two}, acting, 11, false, false},
      {"other not settled", acting, {12, false, two}, 11, false, false},
      {"other shows other strokes", acting, {12, true, one}, 11, false, false},
      {"removed but two shown", acting, acting, 11, true, false},
      {"removed and one shown", {12, true, one}, {12, true, one}, 11, true, true},
      {"kept but one shown", {12, true, one}, {12, true, one}, 11, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        room_checks::ink_history_check::step_converged(c.acting, c.other, c.recorded, 2, c.removed),
        c.converged)
        << c.name;
  // Both rooms hold the same three strokes and are settled, so share_two_strokes can refuse them
  // only for their number.
  const std::vector<StrokeSnapshot> three = {two[0], two[1], {id_of(3), {}, {}, 9, 9, 1, 1}};
  using room_checks::ink_history_check::share_two_strokes;
  EXPECT_TRUE(share_two_strokes(acting, acting));
  EXPECT_FALSE(share_two_strokes({1, true, three}, {1, true, three}));
  EXPECT_FALSE(share_two_strokes(acting, {12, false, two}));
}

TEST(InkHistorySteps, EndWhereTheyBeganTwoRemovalsTwoRestores) {
  int removed = 0;
  // Adding the flag counts the steps that leave the stroke removed: three of the ten. A changed
  // step list has to update both numbers.
  for (const auto& step : room_checks::ink_history_check::kHistorySteps) removed += step.removed;
  EXPECT_EQ(std::size(room_checks::ink_history_check::kHistorySteps), 10u);
  EXPECT_EQ(removed, 3);
}

// The line break and the emoji make the text more than plain one-line characters, so a comparison
// has to keep both intact.
BoardTextItem created() {
  return {"你好\nHello 😀", id_of(1), 90, 120, 360, 24, 0x92B9DF, true, scene::TextFont::Sans};
}

// The teacher's text right after each operation, as a board that shows edits at once has it, and
// the same operation on a board that waits for the service (still the text before).
TEST(TextOperations, EachShowsAtOnceOrTheStepWaitedForNetwork) {
  using room_checks::text_check::operation_shown;
  // Each state is built on the one before, so the state before an operation is simply the result
  // of the previous one. The resize scales both values by 1.5: 24 to 36 and 360 to 540.
  BoardTextItem edited = created();
  edited.text = "中文编辑后";
  edited.bold = false;
  edited.font = scene::TextFont::Kai;
  BoardTextItem resized = edited;
  resized.font_size = 36;
  resized.width = 540;
  BoardTextItem moved = resized;
  moved.x = 210;
  moved.y = 180;
  moved.font = scene::TextFont::Song;
  struct Case {
    std::uint32_t op;
    std::optional<BoardTextItem> now;     // right after the operation
    std::optional<BoardTextItem> before;  // what a waiting board still shows
  };
  // Operations 0 to 3 create, edit, resize and move; 4 deletes, 5 undoes the delete and 6 removes
  // the text again. An empty value means that the text is not on the board, which is the right
  // result for 4 and 6 and the waiting state for 0 and 5.
  const Case cases[] = {
      {0, created(), std::nullopt}, {1, edited, created()},   {2, resized, edited},
      {3, moved, resized},          {4, std::nullopt, moved}, {5, moved, std::nullopt},
      {6, std::nullopt, moved},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(operation_shown(c.op, c.now, moved)) << c.op;
    // The old state must be refused for every operation. Otherwise a board that shows an edit only
    // after the service answers would pass as one that shows it at once.
    EXPECT_FALSE(operation_shown(c.op, c.before, moved)) << c.op;
  }
  // The undone delete must bring back the moved text exactly.
  BoardTextItem drifted = moved;
  drifted.x = std::nextafter(210.0f, 0.0f);
  EXPECT_FALSE(operation_shown(5, drifted, moved));
  // Without a remembered text there is nothing to compare the restored one with, so the undo
  // cannot be confirmed.
  EXPECT_FALSE(operation_shown(5, moved, std::nullopt));
}

TEST(TextOperations, BoardsDifferingInColourOrFontOnlyDoNotMatch) {
  BoardTextItem colour = created();
  // One less in the lowest colour byte, the smallest difference a colour can have.
  colour.color = 0x92B9DE;
  BoardTextItem font = created();
  font.font = scene::TextFont::Round;
  const std::vector<BoardTextItem> teacher = {created()};
  EXPECT_EQ(teacher, std::vector<BoardTextItem>{created()});
  EXPECT_NE(teacher, std::vector<BoardTextItem>{colour});
  EXPECT_NE(teacher, std::vector<BoardTextItem>{font});
  // Absence is judged by id, and an empty board lacks any text. Other texts on the board make no
  // difference.
  EXPECT_TRUE(room_checks::text_check::lacks_text(teacher, id_of(2)));
  EXPECT_FALSE(room_checks::text_check::lacks_text(teacher, id_of(1)));
  EXPECT_TRUE(room_checks::text_check::lacks_text({}, id_of(1)));
}

TEST(TextRefusal, OnlyASaveFailureTextCounts) {
  using room_checks::text_check::tells_save_failure;
  // Saving alone is not a failure: the status for a save in progress and the bare word for saving
  // are both refused below, as is an empty status.
  EXPECT_TRUE(tells_save_failure("保存失败 · 请在本课备课中重试"));
  EXPECT_FALSE(tells_save_failure("课堂已同步"));
  EXPECT_FALSE(tells_save_failure("共享课件 · 正在保存"));
  EXPECT_FALSE(tells_save_failure("保存"));
  EXPECT_FALSE(tells_save_failure(""));
}

// The number serves as both id and z-index, so objects differ in identity and start in stacking
// order. A live object is a call picture, not lesson material.
control::scene_replica::ListedObject listed(std::uint8_t n, float x, bool live = false) {
  control::scene_replica::ListedObject o;
  o.id = id_of(n);
  o.placement.x = x;
  o.placement.y = 10;
  o.placement.width = 100;
  o.placement.height = 80;
  o.placement.z_index = n;
  o.live = live;
  o.title = live ? "通话画面" : "课堂素材";
  return o;
}

TEST(LayoutSteps, AgreeOnlyAboveTheBaselineWithEqualListsAndBothSettled) {
  using layout_check::LayoutSnapshot;
  const layout_check::Listed two = {listed(1, 0), listed(2, 50)};
  layout_check::Listed retitled = two;
  retitled[1].title = "别的";
  // Both rooms are given this same list, yet they must not agree, because NaN is unequal to
  // itself.
  layout_check::Listed nan = two;
  nan[0].placement.x = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    LayoutSnapshot first;
    LayoutSnapshot second;
    bool first_settled;
    bool second_settled;
    bool agree;
  };
  // The baseline passed below is 5, so revision 6 means the step has arrived and 5 that the room
  // still shows the old layout. Two rooms that are equal at 5 are refused for that reason. The
  // whole entry is compared, title included, not just its geometry.
  const Case cases[] = {
      {"one step on", {two, 6}, {two, 6}, true, true, true},
      {"still at the baseline", {two, 5}, {two, 5}, true, true, false},
      {"the student behind", {two, 6}, {two, 5}, true, true, false},
      {"a title differs", {two, 6}, {retitled, 6}, true, true, false},
      {"NaN on both sides", {nan, 6}, {nan, 6}, true, true, false},
      {"teacher unsettled", {two, 6}, {two, 6}, false, true, false},
      {"student unsettled", {two, 6}, {two, 6}, true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layout_check::rooms_agree(c.first, c.second, 5, c.first_settled, c.second_settled),
              c.agree)
        << c.name;
}

TEST(LayoutSteps, FailuresEachWithTheirSentence) {
  using layout_check::LayoutSnapshot;
  // Three entries, but the last is live and is left out of the count of plain objects, so this
  // list passes as two.
  const layout_check::Listed two = {listed(1, 0), listed(2, 50), listed(3, 0, true)};
  const layout_check::Listed three = {listed(1, 0), listed(2, 50), listed(4, 9)};
  layout_check::Listed raised = two;
  // Only the z-indices trade places; ids, frames and list positions stay. This must count as a
  // change for a raise and as a failure when the order should have been restored.
  std::swap(raised[0].placement.z_index, raised[1].placement.z_index);
  layout_check::Listed recreated = two;
  // A restored object has to keep its id, since anything that refers to the old one would
  // otherwise lose it.
  recreated[0].id = id_of(9);  // same geometry, a new object
  layout_check::Listed rounded = two;
  // The next float above 100, about 0.000008 more. A redo that recomputes the width and rounds
  // differently would give this kind of drift.
  rounded[1].placement.width = std::nextafter(100.0f, 200.0f);
  const std::string unchanged = "history did not change geometry/order";
  const std::string drifted = "undo/redo roundtrip drifted or changed object identity";
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string sentence;
  };
  const Case cases[] = {
      {"two plain objects and a call picture",
       [&] {
         layout_check::require_two_plain_objects({two, 1});
       },
       ""},
      {"three plain objects",
       [&] {
         layout_check::require_two_plain_objects({three, 1});
       },
       "assertion `left == right` failed (left: 3, right: 2)"},
      {"a raise changes the order", [&] { layout_check::require_changed(two, raised); }, ""},
      {"an action that changes nothing", [&] { layout_check::require_changed(two, two); },
       unchanged},
      {"history back exactly", [&] { layout_check::require_history_restored(two, two); }, ""},
      {"a redo that rounds", [&] { layout_check::require_history_restored(two, rounded); },
       drifted},
      {"an object re-created", [&] { layout_check::require_history_restored(two, recreated); },
       drifted},
      {"one commit per action",
       [&] {
         // The last argument is the number of commits allowed: starting at revision 3, four
         // actions with one commit each end at 7.
         layout_check::require_front_restored({two, 3}, {two, 7}, 4);
       },
       ""},
      {"a front of two commits",
       [&] {
         // Revision 8 is five commits for four actions, so one of them was saved in more than one
         // piece. The objects themselves match, and only the count gives it away.
         layout_check::require_front_restored({two, 3}, {two, 8}, 4);
       },
       "one front/undo/redo emitted multiple object commits"},
      {"z-order not restored",
       [&] {
         // The revision is right this time, so the failure comes from the swapped z-indices alone.
         layout_check::require_front_restored({two, 3}, {raised, 7}, 4);
       },
       "z-order did not restore both objects exactly"},
  };
  // The whole sentence is compared, so a case that fails for another reason than the one it names
  // does not pass.
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.body), c.sentence) << c.name;
}

}  // namespace
