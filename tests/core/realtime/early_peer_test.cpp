// A teacher's catch-up can reach a student before the teacher's hello does: what came first is
// acted on once the hello makes the teacher known, even when the teacher hears nothing more from
// the student (so it sends no second catch-up).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "loopback.hpp"

namespace {

using base::json::Json;

Json chat(int n) {
  return Json{{"messageId", fmt::format("00000000-0000-4000-8000-{:012}", n)},
              {"text", fmt::format("line {}", n)}};
}

// Rounds until the member's document is at `sequence` (at most `limit`).
bool reaches(test::LoopbackClass& room, std::size_t member, const std::string& sequence,
             int limit = 60) {
  for (int i = 0; i < limit && room.document(member)["sequence"] != sequence; ++i) room.round();
  return room.document(member)["sequence"] == sequence;
}

// The student's hello reaches the teacher, whose catch-up the student takes in before the
// teacher's hello; from then on the teacher is deaf to the student.
void join_late_and_deafen_teacher(test::LoopbackClass& room, std::size_t student) {
  room.rounds(2);  // the student's hello; the teacher's answer
  room.members[0]->end->deaf = true;
  ASSERT_EQ(room.document(student)["sequence"], "0") << "the catch-up was applied too soon";
}

TEST(EarlyPeer, CommitsSentBeforeTheTeachersHelloAreAppliedOnceItComes) {
  test::LoopbackClass room(0);
  room.rounds(3);
  for (int n = 1; n <= 3; ++n) (void)room.submit(0, "control/chat.send", chat(n));
  ASSERT_TRUE(reaches(room, 0, "3"));
  room.add("student", "s1", "3");
  join_late_and_deafen_teacher(room, 1);
  ASSERT_TRUE(reaches(room, 1, "3"));
  EXPECT_EQ(room.document(1)["messages"], room.document(0)["messages"]);
  EXPECT_TRUE(room.client(1).state().in_step);
}

TEST(EarlyPeer, AGrantCommittedWhileTheStudentWasAwayGivesItsOwnRecordTheNewVersion) {
  test::LoopbackClass room(1);
  ASSERT_TRUE(reaches(room, 1, "0"));
  room.rounds(10);
  ASSERT_TRUE(room.document(0)["participants"].size() == 2);
  room.members[1]->client.reset();  // the student's process is gone; its record stays present
  const Json grant{{"participantId", "s1"}, {"audio", true}, {"video", true},
                   {"screen", false},       {"board", true}, {"materials", true}};
  (void)room.submit(0, "control/participant.permissions", grant);
  ASSERT_TRUE(reaches(room, 0, "1"));
  const Json teacher = room.document(0);
  Json granted;
  for (const Json& p : teacher["participants"])
    if (p["id"] == "s1") granted = p;
  ASSERT_TRUE(granted.is_object());
  room.open(*room.members[1]);
  join_late_and_deafen_teacher(room, 1);
  ASSERT_TRUE(reaches(room, 1, "1"));
  // What the student's live packets carry is read from this record.
  const Json own = room.client(1).state().participant;
  EXPECT_EQ(own["version"], granted["version"]);
  EXPECT_EQ(own["canWriteBoard"], true);
}

}  // namespace
