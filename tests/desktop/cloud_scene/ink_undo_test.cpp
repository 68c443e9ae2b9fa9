// Undo and redo of own strokes: the refusals in their order, the writes with their expected
// revisions, and a refused request that leaves every piece of local work as it was.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/ink/undo.hpp"
#include "ink_records.hpp"

namespace cloud_scene::ink::testing {
namespace {

// Drives request_history on an InkSync filled in by hand: a test confirms stroke heads, records
// history steps, makes a request and reads back the notice, the queued job and the waiting
// changes. A step entry holds the stroke's revision, its placement before, its placement after and
// its id, where an empty placement means the stroke is absent. A request expects the board to show
// the after side and writes the before side. Accepting a request parks the step as pending, and
// commit_pending, standing for the receipt, hands it to the opposite list.
const Uuid kParent = ink_id(500);

// Three own strokes held with their points; the newest undo step moved all three.
InkSync three_moved() {
  InkSync ink;
  ink.own_participant = kMe;
  ink.enabled = true;
  HistoryStep step;
  for (int n = 1; n <= 3; ++n) {
    ink.confirm(ink_id(n), head(n, "7", kMe, at(50, n)));
    ink.keep_points(ink_id(n), scene::make_points({{0, 0}, {1, 1}}));
    // Revision and after placement repeat the confirmed head exactly, so an undo of this fixture
    // is accepted until a test disturbs it.
    step.push_back({"7", at(10, n), at(50, n), ink_id(n)});
  }
  ink.history.record_step(step);
  return ink;
}

// One way to spoil an otherwise acceptable undo: edit breaks the state or the request, and notice
// is the answer that must come back.
struct RefusalCase {
  const char* name;
  std::function<void(InkSync&, HistoryRequest&)> edit;
  std::string notice;
};

TEST(InkUndo, RefusalsInTheirOrderChangeNothing) {
  const std::vector<RefusalCase> cases{
      {"no right, even while busy",
       [](InkSync& i, HistoryRequest&) {
         // Two obstacles at once: the missing right has to win over the running task, which alone
         // gives kWaitForSave.
         i.enabled = false;
         i.active = true;
       },
       kNoInkRight},
      {"a task runs", [](InkSync& i, HistoryRequest&) { i.active = true; }, kWaitForSave},
      {"a change waits",
       [](InkSync& i, HistoryRequest&) { i.changes[ink_id(9)] = PendingChange::remove(); },
       kWaitForSave},
      {"a failure stands", [](InkSync& i, HistoryRequest&) { i.failure = "x"; }, kWaitForSave},
      {"a gesture runs", [](InkSync&, HistoryRequest& r) { r.gesture_idle = false; }, kWaitForSave},
      {"nothing to redo", [](InkSync&, HistoryRequest& r) { r.redo = true; }, kNothingToUndo},
      {"a later change by another writer",
       [](InkSync& i, HistoryRequest&) {
         // The placement stays at(50, 2), so the revision alone is enough to count as overwritten.
         edit_head(i, ink_id(2), [](Head& h) { h.revision = "8"; });
       },
       kHistoryOverwritten},
      {"the last stroke is gone from both maps",
       [](InkSync& i, HistoryRequest&) {
         // The before side at(10, 3) now asks for a restore, but the removed map holds no copy to
         // restore from.
         i.unconfirm(ink_id(3));
         i.history.undo.back()[2].after.reset();  // so the step still matches
       },
       kHistoryGone},
      {"the last stroke is another's",
       [](InkSync& i, HistoryRequest&) {
         // Spoiling the third stroke, not the first, means two good items come before the refusal.
         edit_head(i, ink_id(3), [](Head& h) { h.author_participant_id = kPeer; });
       },
       kOnlyOwnInk},
      {"the last stroke's parent left",
       [](InkSync& i, HistoryRequest& r) {
         edit_head(i, ink_id(3), [](Head& h) { h.parent_id = kParent; });
         r.parent_held = [](const Uuid&) { return false; };
       },
       kParentDeleted},
      {"the last stroke's points are not read",
       [](InkSync& i, HistoryRequest&) { i.forget_points(ink_id(3)); }, kWaitForPoints},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    InkSync ink = three_moved();
    HistoryRequest request;
    c.edit(ink, request);
    // Copied after the edit, because the "a change waits" case puts in a change of its own that
    // must survive.
    const auto changes = ink.changes;
    const HistoryAnswer answer = request_history(ink, request);
    EXPECT_EQ(answer.notice, c.notice);
    EXPECT_FALSE(answer.queued);
    // Atomic: the first two items' targets are not left behind to go out as new edits.
    EXPECT_EQ(ink.changes, changes);
    EXPECT_FALSE(ink.queued);
    EXPECT_FALSE(ink.history.pending);
  }
}

TEST(InkUndo, AMismatchForgetsEveryStepTouchingItsStrokes) {
  InkSync ink = three_moved();
  ink.history.record_step({{"7", at(0, 9), at(5, 9), ink_id(9)}});
  ink.history.record_step({{"7", at(50, 1), at(60, 1), ink_id(1)}});
  // The newest step expects stroke 1 at(60, 1) but finds at(70, 1), under an unchanged revision.
  // Both steps naming stroke 1 go, including the move of three, so 3 steps become 1.
  edit_head(ink, ink_id(1), [](Head& h) { h.placement = at(70, 1); });  // moved elsewhere since
  EXPECT_EQ(request_history(ink, {}).notice, kHistoryOverwritten);
  ASSERT_EQ(ink.history.undo.size(), 1u);
  EXPECT_EQ(ink.history.undo.front().front().id, ink_id(9));
}

TEST(InkUndo, UndoingAMoveOfThreeIsOneBatchOfMovesWithTheirRevisions) {
  InkSync ink = three_moved();
  const HistoryAnswer answer = request_history(ink, {});
  EXPECT_EQ(answer.notice, kUndone);
  ASSERT_TRUE(ink.queued);
  const auto* batch = ink.queued->as<BatchJob>();
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->jobs.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    // Jobs keep the step's order, and each carries the revision "7" it expects to replace.
    EXPECT_EQ(batch->jobs[n - 1], (InkJob{MoveJob{"7", ink_id(n), at(10, n)}}));
    EXPECT_EQ(ink.changes.at(ink_id(n)), PendingChange::move(at(10, n)));
  }
  // The step moves lists only on the receipt.
  EXPECT_TRUE(ink.history.undo.empty());
  ASSERT_TRUE(ink.history.pending);
  EXPECT_TRUE(ink.history.redo.empty());
}

TEST(InkUndo, UndoingANewStrokeRemovesItAndRedoRestoresIt) {
  InkSync ink;
  ink.own_participant = kMe;
  ink.enabled = true;
  ink.confirm(ink_id(1), head(1, "4", kMe, at(10, 2)));
  ink.keep_points(ink_id(1), scene::make_points({{0, 0}}));
  // An empty before side marks a newly drawn stroke, so undoing it means removal.
  ink.history.record_step({{"4", std::nullopt, at(10, 2), ink_id(1)}});
  ASSERT_EQ(request_history(ink, {}).notice, kUndone);
  EXPECT_EQ(*ink.queued, (InkJob{RemoveJob{"4", ink_id(1)}}));
  EXPECT_TRUE(ink.changes.at(ink_id(1)).is_remove());

  // The receipt: the stroke is removed at revision 5 and the step goes to redo.
  ink.removed[ink_id(1)] = ink.confirmed().at(ink_id(1));
  ink.confirm_all({});
  ink.queued.reset();
  // A change left waiting here would have the redo refused with kWaitForSave.
  ink.changes.clear();
  // The sides are swapped against the recorded step, so redo also writes the before side: at(10,
  // 2) comes back, expecting revision 5.
  ink.history.commit_pending({{"5", at(10, 2), std::nullopt, ink_id(1)}});
  HistoryRequest redo;
  redo.redo = true;
  ASSERT_EQ(request_history(ink, redo).notice, kRedone);
  EXPECT_EQ(*ink.queued, (InkJob{RestoreJob{"5", ink_id(1), at(10, 2)}}));
}

TEST(InkUndo, RecordingAStepWithoutChangeRecordsNothing) {
  InkHistory h;
  h.record_step({{"1", at(3), at(3), ink_id(1)}});
  EXPECT_TRUE(h.undo.empty());
}

TEST(InkUndo, TheTraceLineNamesTheAttempt) {
  InkSync ink = three_moved();
  // No request is made: the notice is simply passed in, while the counts come from the fixture's
  // three heads and their points.
  EXPECT_EQ(history_trace_line(ink, false, kUndone),
            "INK_HISTORY_ATTEMPT redo=false notice=已在本机撤销笔迹 · 正在同步 heads=3 archive=0 "
            "content=3 active=false pending=false\n");
}

}  // namespace
}  // namespace cloud_scene::ink::testing
