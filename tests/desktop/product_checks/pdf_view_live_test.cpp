// The shared PDF reading scenario's verdicts on what its polls read: who leads the PDF in each
// round, when the student counts the teacher's live position as shown before the commit, and
// when the live position has handed over to the committed one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/product/check/pdf_view_live_check.hpp"

namespace {

using namespace std::chrono_literals;
using product::check::pdf_view_live_check::handed_off;
using product::check::pdf_view_live_check::leads;
using product::check::pdf_view_live_check::not_leading_sentence;
using product::check::pdf_view_live_check::RenderWatch;
using product::check::pdf_view_live_check::ViewState;

// epoch, revision, local control, live preview, in sync, live updates
ViewState teacher_leading() {
  // The teacher holds the control and the student below does not; both are at epoch 1 and revision
  // 4, in sync and without a preview. The cases change one field of these at a time.
  return {1, 4, true, false, true, 0};
}
ViewState student_following() {
  return {1, 4, false, false, true, 7};
}

// A client leads correctly when the epoch is exactly 1, its board is in sync, and it holds the
// control if it is the teacher or does not if it is the student. Round 2 also needs an age of at
// least two seconds.
TEST(PdfLead, OnlyTheFirstControlHeldByTheTeacherOnTheCommittedPosition) {
  struct Case {
    const char* name;
    ViewState state;
    bool teacher;
    int round;
    std::chrono::milliseconds age;
    bool leads;
  };
  // Takes the state by value, so a change made for one case does not reach the others.
  const auto with = [](ViewState s, auto change) {
    change(s);
    return s;
  };
  // The round 1 rows that must fail have an age of 5s, far more than the 50ms that passes, so
  // their refusal comes from the changed field and not from the time. In round 2 the limit is
  // inclusive: 1999ms fails and 2000ms passes.
  const std::vector<Case> cases = {
      {"the teacher holds it", teacher_leading(), true, 1, 50ms, true},
      {"the student follows", student_following(), false, 1, 50ms, true},
      {"a second control, held and in sync",
       with(teacher_leading(), [](ViewState& s) { s.control_epoch = 2; }), true, 1, 5s, false},
      {"no control yet", with(teacher_leading(), [](ViewState& s) { s.control_epoch = 0; }), true,
       1, 5s, false},
      {"the student holds it",
       with(student_following(), [](ViewState& s) { s.local_control = true; }), false, 1, 5s,
       false},
      {"the teacher lost it",
       with(teacher_leading(), [](ViewState& s) { s.local_control = false; }), true, 1, 5s, false},
      {"the board off the committed position",
       with(student_following(), [](ViewState& s) { s.in_sync = false; }), false, 1, 5s, false},
      {"round 2 too early", teacher_leading(), true, 2, 1999ms, false},
      {"round 2 at two seconds", teacher_leading(), true, 2, 2000ms, true},
      {"round 2, the student too early", student_following(), false, 2, 0ms, false},
      {"round 2, the student later", student_following(), false, 2, 2500ms, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leads(c.state, c.teacher, c.round, c.age), c.leads) << c.name;
}

TEST(PdfLead, TheSentenceNamesTheRoundAndTheLastEpoch) {
  ViewState last = student_following();
  last.control_epoch = 3;
  // The epoch is taken from the state and the last argument is appended as it stands.
  EXPECT_EQ(not_leading_sentence(2, last, "teacher=false busy=false"),
            "the teacher does not lead the PDF (round 2, epoch 3): teacher=false busy=false");
}

// A poll counts when the preview is shown, at least one live update has been applied and the
// revision has not moved from the baseline. Once set, the verdict stays.
TEST(PdfRender, TheLivePositionCountsOnlyBeforeTheCommit) {
  struct Case {
    const char* name;
    std::vector<ViewState> polls;
    bool rendered;
  };
  // Revision 4 equals the baseline used below, so this state is still before the commit; the copy
  // with revision 5 is the same picture after it.
  const ViewState live{1, 4, false, true, false, 3};
  ViewState committed_then_live = live;
  committed_then_live.revision = 5;
  ViewState no_updates = live;
  no_updates.live_updates = 0;
  // In the first case the second poll sets the verdict and the third, at revision 5, must not take
  // it back. The last case has 7 updates but no preview, so updates alone prove nothing.
  const std::vector<Case> cases = {
      {"live before the commit", {student_following(), live, committed_then_live}, true},
      {"live only after the revision moved", {student_following(), committed_then_live}, false},
      {"a preview without any live update applied", {no_updates}, false},
      {"updates applied but the committed position shown", {student_following()}, false},
  };
  for (const Case& c : cases) {
    RenderWatch watch;
    // Must be set before the first poll, as each poll's revision is judged against it.
    watch.baseline = 4;
    for (const ViewState& s : c.polls) watch.observe(s);
    EXPECT_EQ(watch.rendered, c.rendered) << c.name;
  }
}

// The hand-over needs a revision beyond the baseline, no live preview, a board in sync, and the
// control where it belongs: with the teacher and not with the student.
TEST(PdfHandOff, TheCommittedRevisionMustMovePastTheBaseline) {
  struct Case {
    const char* name;
    ViewState state;
    bool teacher;
    bool done;
  };
  // Revision 9 is past the baseline of 4 passed below, while not_advanced stays at exactly 4 and
  // must be refused, even though it is in sync and shows no preview.
  const ViewState advanced{1, 9, false, false, true, 30};
  ViewState not_advanced = advanced;
  not_advanced.revision = 4;
  ViewState preview_left = advanced;
  preview_left.live_preview = true;
  ViewState out_of_sync = advanced;
  out_of_sync.in_sync = false;
  ViewState taken = advanced;
  taken.local_control = true;
  // The first two rows use the same state and differ only in the role: without the control the
  // student is done, but the teacher is not.
  const std::vector<Case> cases = {
      {"the student on the advanced commit", advanced, false, true},
      {"the teacher does not hold the control", advanced, true, false},
      {"no durable advance, in sync", not_advanced, false, false},
      {"the live preview still shown", preview_left, false, false},
      {"off the committed position", out_of_sync, false, false},
      {"the control moved to the student", taken, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(handed_off(c.state, c.teacher, 4), c.done) << c.name;
}

}  // namespace
