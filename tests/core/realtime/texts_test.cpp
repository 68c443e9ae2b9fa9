// Whole-text writes: create, replace, ownership, fonts, limits and fixed attachments.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

// Without a revision the member is left out altogether, which is a different request from "0".
// Member order matters too: the first test compares a dumped reply byte for byte.
Json text_body(const char* revision = nullptr) {
  Json body = J(R"({"object": {"text": "你好", "deleted": false, "bold": false, "font": "sans",
      "color": 255, "fontSize": 24, "extra": [1],
      "placement": {"x": 1, "y": 2, "width": 30, "height": 40, "zIndex": 3}}})");
  if (revision != nullptr) body["expectedObjectRevision"] = revision;
  return body;
}

TEST(Texts, CreateAndReplaceByRevision) {
  for (const char* revision : {"0", "abc"}) {
    // Each revision gets its own classroom because the write creates the text; a second one in the
    // same room would meet an existing object.
    Classroom room;
    EXPECT_EQ(room.ok("s1", "texts/" + oid(1), text_body(revision))["revision"], "1");
  }
  Classroom room;
  // For an id that has no text yet, "0" and "abc" pass above but "1" is refused. The refusal uses
  // up no revision, as the create below still replies "1".
  room.refused("s1", "texts/" + oid(1), text_body("1"), "文字已修改，请重试");
  // Path segments after the id have no effect on the write. The reply keeps the members in the
  // order sent, then adds id, revision and author.
  const Json created = room.ok("s1", "texts/" + oid(1) + "/ignored/segments", text_body());
  EXPECT_EQ(
      base::json::dump(created),
      R"({"text":"你好","deleted":false,"bold":false,"font":"sans","color":255,"fontSize":24,)"
      R"("extra":[1],"placement":{"x":1,"y":2,"width":30,"height":40,"zIndex":3},)"
      R"("id":")" +
          oid(1) + R"(","revision":"1","authorParticipantId":"s1"})");
  // Now that the text exists at revision 1, "0" no longer passes, while "+1" is read as 1 and
  // moves it to 2.
  room.refused("s1", "texts/" + oid(1), text_body("0"), "文字已修改，请重试");
  EXPECT_EQ(room.ok("s1", "texts/" + oid(1), text_body("+1"))["revision"], "2");
  // The teacher may replace it and keeps the student as its author; another student may not.
  room.doc.edit_value()["participants"][2]["canWriteBoard"] = true;
  // The student may write on the board and names the current revision, so ownership is what
  // refuses the write.
  room.refused("s2", "texts/" + oid(1), text_body("2"), "只能编辑自己的文字");
  const Json replaced = room.ok("t", "texts/" + oid(1), text_body("2"));
  EXPECT_EQ(replaced["authorParticipantId"], "s1");
  // A replacement takes the place of the old entry instead of adding another.
  EXPECT_EQ(room.scene()["texts"].size(), 1u);
}

TEST(Texts, ContentAndStyleRules) {
  struct Case {
    const char* member;
    Json value;
    std::string failure;
  };
  // An empty failure means the write is accepted. The text limit is held from both sides, 16384
  // passing and 16385 failing. U+3000, the ideographic space, counts as blank, 255.0 is no colour
  // although it equals 255, and font names are case-sensitive.
  const std::vector<Case> cases = {
      {"text", Json(std::string(16385, 'a')), "文字长度无效"},
      {"text", Json(5), "文字长度无效"},
      {"text", Json(" \u3000 "), "文字不能为空"},
      {"color", Json(255.0), "颜色无效"},
      {"bold", Json("yes"), "文字状态无效"},
      {"deleted", Json(), "文字状态无效"},
      {"font", Json("Sans"), "文字字体无效"},
      {"fontSize", Json(7.5), "坐标或尺寸超出范围"},
      {"placement", Json(), "坐标或尺寸超出范围"},
      {"text", Json(std::string(16384, 'a')), ""},
  };
  for (const Case& c : cases) {
    Classroom room;
    Json body = text_body();
    body["object"][c.member] = c.value;
    if (c.failure.empty()) {
      room.ok("s1", "texts/" + oid(1), body);
    } else {
      room.refused("s1", "texts/" + oid(1), body, c.failure);
    }
  }
  // These three fonts refuse bold, whereas the same body in "sans" is accepted just below.
  for (const auto& [font, name] : std::vector<std::pair<const char*, const char*>>{
           {"kai", "楷体"}, {"song", "宋体"}, {"round", "圆体"}}) {
    Classroom room;
    Json body = text_body();
    body["object"]["bold"] = true;
    body["object"]["font"] = font;
    room.refused("s1", "texts/" + oid(1), body, std::string(name) + "没有粗体");
  }
  Classroom room;
  Json bold = text_body();
  bold["object"]["bold"] = true;
  room.ok("s1", "texts/" + oid(1), bold);
  // Deleting a text: an empty text with "deleted" true.
  Json deleted = text_body("1");
  // Empty text is accepted here because the object is marked deleted; a live text of blanks is
  // refused above.
  deleted["object"]["text"] = "";
  deleted["object"]["deleted"] = true;
  EXPECT_EQ(room.ok("s1", "texts/" + oid(1), deleted)["deleted"], true);
}

TEST(Texts, LimitIdsAndAttachment) {
  Classroom room;
  Json& texts = room.doc.edit_value()["scene"]["texts"];
  // The list is filled directly with 512 deleted texts, so the refusal shows that deleted ones
  // count towards the limit.
  for (int i = 0; i < 512; ++i)
    texts.push_back(J(R"({"id": ")" + oid(1000 + i) + R"(", "deleted": true})"));
  room.refused("t", "texts/" + oid(1), text_body(), "文字数量达到上限");

  Classroom used;
  // Ids are shared between kinds of object: one taken by a stroke can't name a text.
  used.ok("t", "ink", Classroom::stroke(oid(1)));
  used.refused("t", "texts/" + oid(1), text_body(), "对象 ID 已使用");

  Classroom attached;
  attached.pdf(oid(50));
  Json body = text_body();
  body["object"]["parentId"] = oid(50);
  body["object"]["pageId"] = Classroom::page(1);
  body["object"]["baseSize"] = J(R"({"x": 800, "y": 600})");
  attached.ok("t", "texts/" + oid(1), body);
  Json moved = body;
  moved["expectedObjectRevision"] = "2";
  moved["object"]["pageId"] = Classroom::page(2);
  attached.refused("t", "texts/" + oid(1), moved, "文字附着关系不能更改");
  // Leaving the page out counts as a change of attachment just as naming another page does, even
  // with the parent kept.
  moved["object"].erase("pageId");
  attached.refused("t", "texts/" + oid(1), moved, "文字附着关系不能更改");
}

}  // namespace
