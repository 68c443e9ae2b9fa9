// The joined room's view of the realtime client's state: joined only while the client is open,
// not closed and connected (a connection being joined again is not joined).
#include <gtest/gtest.h>

#include "core/realtime/room_link/room_link.hpp"

#include "classroom_fixture.hpp"
#include "core/realtime/document/document.hpp"
#include "loopback.hpp"

namespace {

TEST(RoomLink, JoinedOnlyWhileOpenAndConnected) {
  struct Case {
    const char* name;
    bool is_open;
    bool is_closed;
    bool connected;
    bool joined;
  };
  for (const Case& c :
       {Case{"connected", true, false, true, true},
        Case{"joining_again", true, false, false, false}, Case{"closed", false, true, true, false},
        Case{"closed_while_joining_again", false, true, false, false}}) {
    SCOPED_TRACE(c.name);
    realtime::client::RealtimeState state;
    state.is_open = c.is_open;
    state.is_closed = c.is_closed;
    state.connected = c.connected;
    state.connection_id = "conn-2";
    state.lease_term = "2";
    state.notice = "正在等待老师同步课堂";
    state.operation_error = "学生不存在";
    const auto room = realtime::room_link::room_state(state);
    EXPECT_EQ(room.sync_notice, "正在等待老师同步课堂");
    EXPECT_EQ(room.last_error, "学生不存在");
    EXPECT_EQ(room.joined, c.joined);
    EXPECT_EQ(room.left, c.is_closed);
    EXPECT_EQ(room.connectionId, "conn-2");
    EXPECT_EQ(room.leaseTerm, "2");
  }
}

}  // namespace

namespace {

using test::Classroom;
using test::oid;

// The scene the room reads is the document's scene with the receipt times, exactly as the
// document gives it; a state whose scene and chat lines did not change hands the room the same
// JSON again, and any change (the board, the times) a new one.
TEST(RoomLink, TheRoomGetsTheScenesJsonAgainUntilItChanges) {
  Classroom room;
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  room.ok("s1", "control/chat.send",
          test::J(R"({"messageId": ")" + oid(2) + R"(", "text": "hi"})"));
  room.ok("t", "ink/" + oid(1) + "/remove", test::J(R"({"expectedObjectRevision": "1"})"));
  const auto version = room.doc.version();
  realtime::client::RealtimeState state;
  state.scene = realtime::client::PublishedScene(version, 1'709'287'200'123, 1'709'287'201'000);
  state.messages = realtime::client::Messages(version);

  test::Json expected =
      realtime::document::add_receipt_times(room.doc.value(), base::ManualClock(1'709'287'200'123));
  expected["_serverAtReceiptMs"] = 1'709'287'201'000;
  EXPECT_EQ(base::json::dump(state.scene.to_json()), base::json::dump(expected));

  realtime::room_link::RoomStateCache cache;
  const auto first = realtime::room_link::room_state(state, &cache);
  EXPECT_EQ(base::json::dump(*first.scene), base::json::dump(expected));
  EXPECT_EQ(*first.messages, room.doc.value()["messages"]);
  const auto again = realtime::room_link::room_state(state, &cache);
  EXPECT_EQ(again.scene, first.scene);
  EXPECT_EQ(again.messages, first.messages);

  // A later publish: new times over the same scene give a new scene, the lines stay.
  state.scene = realtime::client::PublishedScene(version, 1'709'287'200'500, 1'709'287'201'400);
  const auto later = realtime::room_link::room_state(state, &cache);
  EXPECT_NE(later.scene, first.scene);
  EXPECT_EQ((*later.scene)["_receiptTimeMs"], 1'709'287'200'500);
  EXPECT_EQ(later.messages, first.messages);

  // A board change and a chat line: both are made again.
  room.ok("t", "ink", Classroom::stroke(oid(3)));
  room.ok("s1", "control/chat.send",
          test::J(R"({"messageId": ")" + oid(4) + R"(", "text": "ok"})"));
  const auto changed = room.doc.version();
  state.scene = realtime::client::PublishedScene(changed, 1'709'287'200'500, 1'709'287'201'400);
  state.messages = realtime::client::Messages(changed);
  const auto after = realtime::room_link::room_state(state, &cache);
  EXPECT_NE(after.scene, later.scene);
  EXPECT_EQ((*after.scene)["ink"].size(), 1u);
  EXPECT_EQ((*after.scene)["ink"][0]["id"], oid(3));
  EXPECT_EQ((*after.messages).size(), 2u);
}

}  // namespace

namespace {

// A student's room: hellos and ticks publish again and again, and the room keeps reading the
// one document it was handed; a raised hand hands it a new one that holds the hand.
TEST(RoomLink, TheRoomKeepsOneDocumentUntilItsMembersChange) {
  test::LoopbackClass room(1);
  for (int i = 0; i < 400 && room.document_text(1) != room.document_text(0); ++i) room.round();
  room.rounds(3);
  realtime::room_link::RoomStateCache cache;
  const auto first = realtime::room_link::room_state(room.client(1).state(), &cache);
  ASSERT_TRUE(first.document);
  EXPECT_EQ((*first.document)["participants"], room.document(1)["participants"]);
  EXPECT_TRUE((*first.document)["mediaPlan"]["bindings"].is_array());
  EXPECT_TRUE((*first.document)["mediaPlan"]["mediaEpoch"].is_string());

  room.rounds(30);  // longer than the 3 s between hellos, whatever their phase
  const auto again = realtime::room_link::room_state(room.client(1).state(), &cache);
  EXPECT_GT(again.revision, first.revision);
  EXPECT_EQ(again.document, first.document) << "copied without a change";

  auto reply = room.submit(1, "control/hand.set", base::json::Json{{"raised", true}});
  for (int i = 0; i < 400 && room.document(1)["hands"].empty(); ++i) room.round();
  ASSERT_EQ(room.document(1)["hands"].size(), 1u);
  const auto raised = realtime::room_link::room_state(room.client(1).state(), &cache);
  ASSERT_NE(raised.document, first.document);
  EXPECT_EQ((*raised.document)["hands"], room.document(1)["hands"]);
  EXPECT_EQ((*raised.document)["mediaPlan"], (*first.document)["mediaPlan"]);
  EXPECT_TRUE((*first.document)["hands"].empty()) << "changed under its reader";
}

}  // namespace
