// The frame shared by every operation: who acts, the ended class, the next sequence, path rules,
// object ids and the ink batch.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

// Also pins the order of the checks: for the same malformed ink id, "s2" is told about the missing
// board right while the teacher is told about the id.
TEST(Dispatch, PathAuthorAndBodyGiveTheExpectedOutcome) {
  // A valid UUID except for the capital A, so it is refused for its spelling and with a different
  // message than text that is no UUID at all.
  const std::string upper = "00000000-0000-4000-8000-00000000000A";
  struct Case {
    std::string author;
    std::string path;
    std::string body;
    std::string failure;  // empty: succeeds
  };
  const std::vector<Case> cases = {
      {"nobody", "control/hand.set", R"({"raised": true})", "未知课堂成员"},
      {"s2", "control/hand.set", R"({"raised": true})", ""},
      {"t", "control/", "{}", "未知课堂操作"},
      {"t", "control/hand", "{}", "未知课堂操作"},
      {"t", "control/HAND.SET", "{}", "未知课堂操作"},
      {"t", "Control/hand.set", "{}", "未知白板对象"},
      {"t", "", "{}", "未知白板对象"},
      {"t", "pictures/" + oid(1), "{}", "未知白板对象"},
      {"t", "materials", "{}", "缺少对象 ID"},
      {"t", "texts", "{}", "缺少对象 ID"},
      {"t", "ink", R"({"id": 7})", "缺少对象 ID"},
      {"t", "ink/" + upper + "/placement", "{}", "对象 ID 必须为规范 UUID"},
      {"t", "ink/{" + oid(1) + "}/placement", "{}", "对象 ID 必须为规范 UUID"},
      {"t", "ink/urn:uuid:" + oid(1) + "/placement", "{}", "对象 ID 必须为规范 UUID"},
      {"t", "ink/not-a-uuid/placement", "{}", "无效对象 ID"},
      {"t", "ink//cut", "{}", "无效对象 ID"},
      {"s2", "ink/" + upper + "/placement", "{}", "没有白板操作权限"},
      {"s2", "ink/not-a-uuid/placement", "{}", "没有白板操作权限"},
      {"s2", "texts/" + oid(1), "{}", "没有白板操作权限"},
      {"s2", "texts/" + oid(1) + "/view", "{}", "没有白板操作权限"},
      {"s1", "materials/" + oid(1) + "/placement", "{}", "没有白板操作权限"},
      {"s2", "materials/" + oid(1) + "/view", "{}", "对象已移除"},
      {"s2", "materials/" + oid(1) + "/courseware", "{}", "对象已移除"},
      {"s2", "materials/" + oid(1) + "/view/control", "{}", "没有白板操作权限"},
      {"s2", "live-videos/" + oid(1) + "/playback", "{}", "没有白板操作权限"},
      {"t", "ink/" + oid(1) + "/placement", "{}", "对象已移除"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh classroom, so the one that succeeds cannot influence the others.
    Classroom room;
    // Taken before the call so that a refusal can be shown to leave the document's text exactly as
    // it was.
    const std::string before = room.text();
    auto reply = room.run(c.author, c.path, J(c.body));
    if (c.failure.empty()) {
      EXPECT_TRUE(reply.has_value()) << c.path << ": " << (reply ? "" : reply.error());
    } else {
      // An assertion that stops the test, because the error is read next and exists only on a
      // refused reply.
      ASSERT_FALSE(reply.has_value()) << c.author << " " << c.path;
      EXPECT_EQ(reply.error(), c.failure) << c.author << " " << c.path;
      EXPECT_EQ(room.text(), before) << c.path;
    }
  }
}

TEST(Dispatch, StudentMaterialRightsAndTheViewControlPath) {
  Classroom room;
  const Json material = room.pdf(oid(50));
  // With "canEditMaterials" a student still may not place, but reaches the reading operations.
  auto& participants = room.doc.edit_value()["participants"];
  // Index 2 is the entry of "s2". Writing the document directly sets the right without running an
  // operation.
  participants[2]["canEditMaterials"] = true;
  room.refused("s2", "materials/" + oid(50) + "/placement", J("{}"), "只有老师可以摆放课件和画面");
  room.refused("s2", "materials/" + oid(50), J("{}"), "只有老师可以摆放课件和画面");
  // The refusal here names handing over control, not the missing board right of the earlier table:
  // the request got past the general check and failed on the role.
  room.refused("s2", "materials/" + oid(50) + "/view/control",
               J(R"({"expectedControlEpoch": "0"})"), "只有老师可以转交阅读控制");
  // This one passes the role check too and is refused only for not holding control of the view.
  room.refused("s2", "materials/" + oid(50) + "/view", J(R"({"controlEpoch": "0"})"),
               "阅读控制权已失效");
}

TEST(Dispatch, ATeacherWithTheWrongCaseIsAStudent) {
  Classroom room;
  // The role is compared exactly, so a capital letter is enough to lose the teacher's rights.
  room.doc.edit_value()["participants"][0]["role"] = "Teacher";
  room.refused("t", "control/session.end", Json(), "只有老师可以下课");
}

TEST(Dispatch, NothingChangesAClassThatHasEnded) {
  Classroom room;
  // The operation that ends the class still commits. From then on the teacher is refused as well,
  // including a second attempt to end it.
  EXPECT_EQ(room.ok("t", "control/session.end", Json()), J(R"({"status": "committed"})"));
  EXPECT_EQ(room.doc.value()["session"]["status"], "ended");
  room.refused("s1", "control/chat.send", J(R"({"messageId": ")" + oid(1) + R"(", "text": "hi"})"),
               "课堂已结束");
  room.refused("t", "control/session.end", Json(), "课堂已结束");
  room.refused("t", "ink", Classroom::stroke(oid(2)), "课堂已结束");
}

// A stored value that is missing, empty, negative, not a number or too large for 64 bits counts as
// zero, so the next is "1". A leading plus is accepted, so "+41" leads to "42".
TEST(Dispatch, TheNextSequenceIsReadAsDecimalText) {
  struct Case {
    const char* stored;
    const char* next;
  };
  // The stored values are JSON source with their own quotes, so J turns them into strings. The
  // null pointer stands for a document without the member.
  for (const Case& c : std::initializer_list<Case>{{nullptr, "1"},
                                                   {R"("")", "1"},
                                                   {R"("+")", "1"},
                                                   {R"("-5")", "1"},
                                                   {R"("abc")", "1"},
                                                   {R"("99999999999999999999")", "1"},
                                                   {R"("+41")", "42"}}) {
    Classroom room;
    if (c.stored == nullptr) {
      base::json::remove_member(room.doc.edit_value(), "sequence");
    } else {
      room.doc.edit_value()["sequence"] = J(c.stored);
    }
    room.ok("t", "control/hand.set", J(R"({"raised": true})"));
    EXPECT_EQ(room.doc.value()["sequence"], c.next) << (c.stored ? c.stored : "missing");
    // The session's version follows the same number as the document's sequence.
    EXPECT_EQ(room.doc.value()["session"]["version"], c.next);
  }
}

TEST(DispatchBatch, RefusesMalformedBatches) {
  Json too_many = J(R"({"operations": []})");
  // The 257 entries are well-formed strokes with distinct ids, which leaves their number as the
  // only reason for a refusal.
  for (int i = 0; i < 257; ++i) {
    too_many["operations"].push_back(J(R"({"path": "ink", "body": {}})"));
    too_many["operations"].back()["body"] = Classroom::stroke(oid(100 + i));
  }
  // Besides the count, these cover an empty or absent list, a null body, a path outside ink, a
  // batch within a batch, a path that merely begins with "ink", and a path that is not text.
  const std::vector<Json> bodies = {
      too_many,
      J(R"({"operations": []})"),
      J("{}"),
      Json(),
      J(R"({"operations": [{"path": "texts/)" + oid(1) + R"("}]})"),
      J(R"({"operations": [{"path": "ink/batch"}]})"),
      J(R"({"operations": [{"path": "inkwell"}]})"),
      J(R"({"operations": [{"path": 5}]})"),
  };
  for (const Json& body : bodies) {
    Classroom room;
    room.refused("t", "ink/batch", body, "批量操作无效");
  }
}

TEST(DispatchBatch, EveryEntrySeesOneSequenceAndAFailureUndoesAll) {
  Classroom room;
  // Starting from 9, the batch as a whole moves the sequence to 10 and every stroke gets revision
  // "10". Counting per entry would end at 12.
  room.doc.edit_value()["sequence"] = "9";
  Json batch = J(R"({"operations": []})");
  for (int i = 1; i <= 3; ++i) {
    Json entry = J(R"({"path": "ink"})");
    entry["body"] = Classroom::stroke(oid(i));
    batch["operations"].push_back(entry);
  }
  const Json reply = room.ok("s1", "ink/batch", batch);
  ASSERT_EQ(reply.at("replies").size(), 3u);
  EXPECT_EQ(room.doc.value()["sequence"], "10");
  for (const Json& stroke : room.scene()["ink"]) EXPECT_EQ(stroke["revision"], "10");

  // A batch whose third entry fails leaves nothing behind, the first two strokes included.
  Classroom other;
  // Reduces the third stroke to a single point, which is refused, while the two entries before it
  // stay valid.
  batch["operations"][2]["body"]["points"] = J(R"([{"x": 0, "y": 0}])");
  other.refused("s1", "ink/batch", batch, "笔迹点数无效");
  EXPECT_TRUE(other.scene()["ink"].empty());
}

// The two strokes take sequences 1 and 2, so the batch runs at 3. The move gives the first stroke
// revision "3", which its removal then expects, and the second stroke's restore expects the "3"
// its removal left. All four entries are thus valid, and only the last fails, because no stroke
// has oid(9).
TEST(DispatchBatch, AFailingEntryUndoesEarlierEditsOfEveryKind) {
  Classroom room;
  room.ok("s1", "ink", Classroom::stroke(oid(1)));
  room.ok("s1", "ink", Classroom::stroke(oid(2)));
  // Move, remove and re-create in one batch, then fail: the document is byte-identical.
  const Json batch = J(R"({"operations": [
      {"path": "ink/)" +
                       oid(1) + R"(/placement", "body": {"expectedObjectRevision": "1",
        "placement": {"x": 1, "y": 1, "width": 5, "height": 5, "zIndex": 9}}},
      {"path": "ink/)" +
                       oid(2) + R"(/remove", "body": {"expectedObjectRevision": "2"}},
      {"path": "ink/)" +
                       oid(1) + R"(/remove", "body": {"expectedObjectRevision": "3"}},
      {"path": "ink/)" +
                       oid(2) + R"(/restore", "body": {"expectedObjectRevision": "3",
        "placement": {"x": 1, "y": 1, "width": 5, "height": 5, "zIndex": 9}}},
      {"path": "ink/)" +
                       oid(9) + R"(/placement", "body": {}}]})");
  room.refused("s1", "ink/batch", batch, "对象已移除");
}

}  // namespace
