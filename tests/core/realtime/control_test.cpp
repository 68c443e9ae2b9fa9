// Hands, chat, end of class, rewards, recording, board viewport and permissions.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

// Setting the fields on a JSON object avoids escaping, so the tests can send tabs, unusual spaces
// and very long texts as they are.
Json chat(const std::string& id, const std::string& text) {
  Json body = Json::object();
  body["messageId"] = id;
  body["text"] = text;
  return body;
}

// Refused operations do not advance the sequence. The three accepted ones reach 3, and both the
// hand entry and the session carry that number as text. Raising twice and then lowering still
// leaves one entry.
TEST(ControlHands, OneEntryPerParticipantStampedWithTheSequence) {
  Classroom room;
  room.refused("s1", "control/hand.set", J(R"({"raised": "true"})"), "举手状态无效");
  room.ok("s1", "control/hand.set", J(R"({"raised": true})"));
  room.ok("s1", "control/hand.set", J(R"({"raised": true})"));
  room.ok("s1", "control/hand.set", J(R"({"raised": false})"));
  EXPECT_EQ(base::json::dump(room.doc.value()["hands"]),
            R"([{"participantId":"s1","raised":false,"version":"3"}])");
  EXPECT_EQ(room.doc.value()["session"]["version"], "3");
}

TEST(ControlChat, ChecksIdAndTextAndKeepsTheNewest500) {
  Classroom room;
  room.refused("s2", "control/chat.send", J(R"({"text": "hi"})"), "缺少消息 ID");
  room.refused("s2", "control/chat.send", chat("nope", "hi"), "消息 ID 无效");
  // 8193 is one past the limit; the 8192 characters sent further down are accepted.
  room.refused("s2", "control/chat.send", chat(oid(1), std::string(8193, 'a')), "消息长度无效");
  // An ideographic space, a tab and a no-break space count as blank, so this text is treated as
  // empty.
  room.refused("s2", "control/chat.send", chat(oid(1), " \u3000\t\u00a0 "), "消息长度无效");
  room.refused("s2", "control/chat.send", J(R"({"messageId": ")" + oid(1) + R"(", "text": 5})"),
               "消息长度无效");
  room.ok("s2", "control/chat.send", chat(oid(1), std::string(8192, 'a')));
  // Upper case and unhyphenated ids are stored as sent; a repeated id adds nothing but commits.
  const std::string loose = "00000000000040008000ABCDEF000001";
  room.ok("s2", "control/chat.send", chat(loose, " hello "));
  // The second text is dropped and the list stays at two messages, but the operation succeeds and
  // the sequence moves on to 3.
  room.ok("s2", "control/chat.send", chat(loose, "again"));
  // This is a reference into the document, so the checks after the loop see the later messages
  // without fetching the list again.
  const Json& messages = room.doc.value()["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(
      base::json::dump(messages[1]),
      R"({"id":"00000000000040008000ABCDEF000001","senderParticipantId":"s2","text":" hello ",)"
      R"("createdAt":"2024-03-01T10:00:00Z","status":"visible","version":"1"})");
  EXPECT_EQ(room.doc.value()["sequence"], "3");

  // These 500 messages bring the total to 502, so the two oldest, oid(1) and the unhyphenated one,
  // are dropped and oid(2) comes first.
  for (int i = 2; i <= 501; ++i) room.ok("s1", "control/chat.send", chat(oid(i), "m"));
  ASSERT_EQ(messages.size(), 500u);
  EXPECT_EQ(messages[0]["id"], oid(2));
  EXPECT_EQ(messages[499]["id"], oid(501));
}

TEST(ControlSession, OnlyTheTeacherEndsAndRecords) {
  Classroom room;
  // The author's role is reported even though the body is null.
  room.refused("s1", "control/session.end", Json(), "只有老师可以下课");
  room.refused("s1", "control/recording.set", J(R"({"recording": true})"), "只有老师可以开关录制");
  room.refused("t", "control/recording.set", J(R"({"recording": 1})"), "录制状态无效");
  room.ok("t", "control/recording.set", J(R"({"recording": true})"));
  EXPECT_EQ(base::json::dump(room.doc.value()["session"]),
            R"({"id":"s-1","status":"live","recording":true,"version":"1"})");
  // A missing session is created by the commit.
  base::json::remove_member(room.doc.edit_value(), "session");
  // The version is 2 although the old session is gone, because it comes from the document's
  // sequence. The new session has no id or status, only what this operation and the commit set.
  room.ok("t", "control/recording.set", J(R"({"recording": false})"));
  EXPECT_EQ(base::json::dump(room.doc.value()["session"]), R"({"recording":false,"version":"2"})");
}

// The count is stored as text and stops at 999: 998 becomes 999, while 999 stays and 5000 is
// brought down to it. A count that is not a number starts again at 1.
TEST(ControlRewards, CountsFromOneTo999) {
  struct Case {
    const char* stored;  // null: no entry
    const char* after;
  };
  for (const Case& c : std::initializer_list<Case>{
           {nullptr, "1"}, {"998", "999"}, {"999", "999"}, {"5000", "999"}, {"x", "1"}}) {
    Classroom room;
    if (c.stored != nullptr) {
      // Editing the value directly is not an operation, so the sequence stays at 0 and the reward
      // that follows is stamped with version 1.
      room.doc.edit_value()["rewards"] =
          J(std::string(R"([{"participantId": "s1", "count": ")") + c.stored + R"("}])");
    }
    room.ok("t", "control/reward.give", J(R"({"participantId": "s1"})"));
    // An existing entry is updated in place of a second one being added.
    ASSERT_EQ(room.doc.value()["rewards"].size(), 1u);
    EXPECT_EQ(base::json::dump(room.doc.value()["rewards"][0]),
              std::string(R"({"participantId":"s1","count":")") + c.after +
                  R"(","version":"1","at":"2024-03-01T10:00:00Z"})");
  }
  Classroom room;
  room.refused("s1", "control/reward.give", J(R"({"participantId": "s1"})"), "只有老师可以奖励");
  room.refused("t", "control/reward.give", J(R"({"participantId": 5})"), "缺少学生");
  // The teacher is in the class but is not a student, and so gets the same error as an unknown id.
  room.refused("t", "control/reward.give", J(R"({"participantId": "t"})"), "学生不存在");
  room.refused("t", "control/reward.give", J(R"({"participantId": "zz"})"), "学生不存在");
}

TEST(ControlViewport, RangesAndTheStoredRecord) {
  Classroom room;
  room.refused("s1", "control/board.viewport", J("{}"), "只有老师可以同步白板视口");
  room.refused("t", "control/board.viewport", J(R"({"x": 1, "y": 2, "width": 3})"), "白板视口无效");
  room.refused("t", "control/board.viewport", J(R"({"x": 1, "y": 2, "width": "3", "height": 4})"),
               "白板视口无效");
  // Each body breaks one limit: a width that is too small, then y, x and height values that are
  // too large. The error differs from the one for missing or non-numeric fields.
  for (const char* body : {R"({"x": 0, "y": 0, "width": 0.5, "height": 10})",
                           R"({"x": 0, "y": 20000.5, "width": 10, "height": 10})",
                           R"({"x": 1000001, "y": 0, "width": 10, "height": 10})",
                           R"({"x": 0, "y": 0, "width": 10, "height": 1e300})"}) {
    room.refused("t", "control/board.viewport", J(body), "白板视口超出范围");
  }
  // These values are accepted, x = -1000000 and y = -1000 among them; 0.1e1 is simply 1. The extra
  // zoom is not an error and does not reach the stored view.
  room.ok("t", "control/board.viewport",
          J(R"({"x": -1000000, "y": -1000, "width": 0.1e1, "height": 100000, "zoom": 3})"));
  // 0.1 comes back as 0.10000000149011612 because the view passes through single-precision floats.
  // The second write replaces the first view and raises the viewport's own revision to 2.
  room.ok("t", "control/board.viewport", J(R"({"x": 0.1, "y": 2, "width": 10, "height": 20})"));
  EXPECT_EQ(
      base::json::dump(room.scene()["viewport"]),
      R"({"revision":"2","view":{"x":0.10000000149011612,"y":2.0,"width":10.0,"height":20.0}})");
  // Moving the viewport leaves the scene's revision alone.
  EXPECT_EQ(room.scene()["revision"], "0");
}

TEST(ControlPermissions, AllFiveKeysAndTheParticipantVersion) {
  Classroom room;
  const Json all = J(R"({"participantId": "s1", "audio": true, "video": true, "screen": false,
                         "board": false, "materials": true})");
  room.refused("s1", "control/participant.permissions", all, "只有老师可以授权");
  // All five permissions must be given; leaving some out is refused and does not mean "unchanged".
  room.refused("t", "control/participant.permissions",
               J(R"({"participantId": "s1", "audio": true, "video": true})"), "权限值无效");
  Json teacher = all;
  teacher["participantId"] = "t";
  room.refused("t", "control/participant.permissions", teacher, "学生不存在");
  room.ok("t", "control/participant.permissions", all);
  // The participant's version is a counter of its own, going from 3 to 4 while the document's
  // sequence is only 1. Board access was true in the fixture, so this also shows a right being
  // taken away.
  EXPECT_EQ(
      base::json::dump(room.doc.value()["participants"][1]),
      R"({"id":"s1","role":"student","version":"4","status":"present","canPublishAudio":true,)"
      R"("canPublishVideo":true,"canShareScreen":false,"canWriteBoard":false,)"
      R"("canEditMaterials":true})");
  EXPECT_EQ(room.doc.value()["sequence"], "1");
}

}  // namespace
