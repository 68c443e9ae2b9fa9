// A teacher's catch-up can reach a student before the teacher's hello does: what came first is
// acted on once the hello makes the teacher known, even when the teacher hears nothing more from
// the student (so it sends no second catch-up).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/realtime/queue_event.hpp"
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

std::string status_of(const Json& document, const std::string& id) {
  for (const Json& p : document["participants"])
    if (p["id"] == id) return p.value("status", "");
  return "";
}

// A student whose process died is marked gone by the teacher after the heartbeat's limit and
// forgotten: a proposal still coming from its old connection is not written while it is listed
// gone, where before it was committed at once.
TEST(EarlyPeer, AMemberMarkedGoneWritesNothingUnderItsOldHello) {
  test::LoopbackClass room(0);
  room.present_records = true;
  room.add("student", "s1", "3");
  ASSERT_TRUE(reaches(room, 1, "0"));
  room.rounds(10);
  ASSERT_EQ(status_of(room.document(0), "s1"), "present");
  room.members[1]->client.reset();
  for (int i = 0; i < 200 && status_of(room.document(0), "s1") != "left"; ++i) room.round();
  ASSERT_EQ(status_of(room.document(0), "s1"), "left");

  Json proposal{{"type", "proposal"},
                {"room", test::kRoom},
                {"epoch", test::kEpoch},
                {"term", 3},
                {"id", chat(7)["messageId"]},
                {"path", "control/chat.send"},
                {"body", chat(7)},
                {"base", 0}};
  realtime::Outbound out;
  ASSERT_TRUE(realtime::queue_event(out, proposal).has_value());
  for (const auto& frame : out.frames)
    ASSERT_TRUE(room.members[1]->end->send(realtime::MessageKind::RealtimeEvents, true, frame));
  room.rounds(10);
  EXPECT_EQ(status_of(room.document(0), "s1"), "left");
  EXPECT_TRUE(room.document(0)["messages"].empty()) << "a gone member's proposal was written";
}

// A sender whose hello does not verify stays unknown: what it sent before is never acted on.
TEST(EarlyPeer, WhatASenderSentBeforeAHelloThatDoesNotVerifyIsNeverApplied) {
  test::LoopbackClass room(1);
  ASSERT_TRUE(reaches(room, 1, "0"));
  room.rounds(10);
  test::LoopbackEnd forger(room.net, "vendor-x");
  room.net.ends.push_back(&forger);
  const auto send = [&](Json message) {
    message["room"] = test::kRoom;
    message["epoch"] = test::kEpoch;
    message["term"] = 3;
    realtime::Outbound out;
    ASSERT_TRUE(realtime::queue_event(out, message).has_value());
    for (const auto& frame : out.frames)
      ASSERT_TRUE(forger.send(realtime::MessageKind::RealtimeEvents, true, frame).has_value());
  };
  send(Json{{"type", "commit"},
            {"sequence", 1},
            {"author", "t"},
            {"id", "00000000-0000-4000-8000-000000000099"},
            {"path", "control/chat.send"},
            {"body", chat(99)},
            {"at", "2024-03-01T10:00:00Z"},
            {"connections", Json::object()}});
  room.round();
  Json proof = room.join_answer(*room.members[0])["identity"];
  proof["signature"] = proof["payload"];  // the teacher's payload under no valid signature
  send(Json{{"type", "hello"}, {"proof", proof}, {"sequence", 1}, {"synced", true}});
  room.rounds(10);
  EXPECT_EQ(room.document(1)["sequence"], "0");
  (void)room.submit(0, "control/chat.send", chat(1));
  ASSERT_TRUE(reaches(room, 1, "1"));
  EXPECT_EQ(room.document(1)["messages"], room.document(0)["messages"]);
  std::erase(room.net.ends, &forger);
}

}  // namespace
