// The ink-on-PDF scenario's verdicts: the board it starts from, the strokes shown again after the
// page turns back, what each change of the PDF must leave on the board, and when the student's
// own record says its board was withdrawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/product/check/ink_pdf_check.hpp"

namespace {

using base::json::Json;
using product::check::ink_pdf_check::board_converged;
using product::check::ink_pdf_check::board_withdrawn;
using product::check::ink_pdf_check::InkSummary;
using product::check::ink_pdf_check::pdf_steps;
using product::check::ink_pdf_check::starts_with_both_strokes;
using product::check::ink_pdf_check::strokes_back;
using product::check::ink_pdf_check::teacher_action_of;
using product::check::ink_pdf_check::TeacherAction;

TEST(InkPdfSteps, MovedKeepsTheStrokeDeletedAndRevokedLeaveNone) {
  std::vector<std::pair<std::string, std::uint64_t>> steps;
  for (const auto& step : pdf_steps()) steps.emplace_back(step.name, step.expected);
  // Compared as a sequence, so the order of the steps counts too. The 5 is the four strokes of the
  // restored board plus the student's stroke, which survives the move; deleting or revoking must
  // leave 0.
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"moved", 5}, {"deleted", 0}, {"revoked", 0}}));
}

// Only the exact names "moved" and "deleted" select their own action. Whatever else is passed,
// such as a capital letter, a trailing space or an empty name, ends in revoke_board, so a misspelt
// step does not fail by itself.
TEST(InkPdfSteps, TheTeachersActionByTheNameAsBytes) {
  struct Case {
    const char* name;
    TeacherAction action;
  };
  const std::vector<Case> cases = {
      {"moved", TeacherAction::move_pdf},       {"deleted", TeacherAction::delete_pdf},
      {"revoked", TeacherAction::revoke_board}, {"Moved", TeacherAction::revoke_board},
      {"moved ", TeacherAction::revoke_board},  {"", TeacherAction::revoke_board},
  };
  for (const Case& c : cases) EXPECT_EQ(teacher_action_of(c.name), c.action) << c.name;
}

// The two verdicts differ in the count they need: 2 strokes to start and 4 once the page is back.
// Both also need the shown count to equal the stroke count and no stroke in progress.
TEST(InkPdfBoard, StartAndRestoreNeedEveryStrokeShownAndNoPenDown) {
  struct Case {
    InkSummary summary;  // strokes, in progress, shown
    bool starts;
    bool back;
  };
  // Each count that passes is repeated with one stroke not shown and with the pen down, so either
  // condition alone is seen to refuse. Five strokes are one too many and satisfy neither verdict.
  const std::vector<Case> cases = {
      {{2, false, 2}, true, false},  {{2, true, 2}, false, false},  {{2, false, 1}, false, false},
      {{4, false, 4}, false, true},  {{4, false, 3}, false, false}, {{4, true, 4}, false, false},
      {{5, false, 5}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starts_with_both_strokes(c.summary), c.starts) << c.summary.strokes;
    EXPECT_EQ(strokes_back(c.summary), c.back) << c.summary.strokes << " " << c.summary.on_board;
  }
}

// Strokes and shown strokes must both equal the expected number, with no pen down and no preview.
// For the moved step {5, false, 4} fails: all five exist, but one is not shown.
TEST(InkPdfBoard, AStepConvergesOnExactlyItsStrokesWithNoPreviewLeft) {
  struct Case {
    const char* name;
    InkSummary summary;
    std::uint64_t previews;
    std::uint64_t expected;
    bool converged;
  };
  // Zero strokes are not enough for the deleted step: one preview left over still refuses it. In
  // the revoked step a single committed stroke does.
  const std::vector<Case> cases = {
      {"moved: the student's stroke kept", {5, false, 5}, 0, 5, true},
      {"moved: the stroke lost", {4, false, 4}, 0, 5, false},
      {"moved: the pen still down", {5, true, 5}, 0, 5, false},
      {"moved: a stroke off the page", {5, false, 4}, 0, 5, false},
      {"deleted: nothing left", {0, false, 0}, 0, 0, true},
      {"deleted: the student's preview left behind", {0, false, 0}, 1, 0, false},
      {"revoked: the stroke committed anyway", {1, false, 1}, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(board_converged(c.summary, c.previews, c.expected), c.converged) << c.name;
}

// The value must be the boolean false. A missing key, null, 0 or the text "false" does not count,
// so a damaged record is not mistaken for a withdrawal, and a null Json is answered with false
// too.
TEST(InkPdfBoard, OnlyAnExplicitFalseSaysTheBoardWasWithdrawn) {
  struct Case {
    const char* name;
    Json record;
    bool withdrawn;
  };
  const std::vector<Case> cases = {
      {"false", {{"id", "s"}, {"canWriteBoard", false}}, true},
      {"still true", {{"id", "s"}, {"canWriteBoard", true}}, false},
      {"a record that lost its permissions", {{"id", "s"}}, false},
      {"a text", {{"id", "s"}, {"canWriteBoard", "false"}}, false},
      {"null", {{"id", "s"}, {"canWriteBoard", nullptr}}, false},
      {"zero", {{"id", "s"}, {"canWriteBoard", 0}}, false},
      {"no record at all", Json(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(board_withdrawn(c.record), c.withdrawn) << c.name;
}

}  // namespace
