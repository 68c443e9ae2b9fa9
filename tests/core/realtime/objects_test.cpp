// Creating, moving, removing, restoring, minimising and playing board objects.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "core/courseware/state.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

// Sends board requests through the Classroom fixture as teacher "t" or a student, then checks the
// reply, the refusal text or the stored document. An accepted change advances the scene revision
// by one, and an ink, text, material or live video change stamps that number on the object; a
// refused request advances nothing. The next edit must quote the object's stamp, so the literal
// revisions in a test depend on the number and order of the accepted requests before it.
// Courseware changes are the exception, with a counter of their own. Many replies are compared as
// dumped text, which also fixes the order of their members.
const char* kPlace = R"({"x": 5, "y": 6, "width": 70, "height": 80, "zIndex": 2})";

// Takes the revision as Json rather than a string so that a test can send one of the wrong type.
Json with_revision(Json body, const Json& revision) {
  body["expectedObjectRevision"] = revision;
  return body;
}

// Serves both placement and restore requests, since each needs a new placement and the revision
// being replaced.
Json placement_body(const std::string& revision) {
  Json body = Json::object();
  body["placement"] = J(kPlace);
  body["expectedObjectRevision"] = revision;
  return body;
}

// The reply and the scene entry are the same object and hold no points; those are stored under
// inkContent by stroke id. A null pageId is accepted and left out of the reply. Adding, dropping
// or reordering a member breaks the text comparison.
TEST(ObjectsInk, CreatesAStrokeWithItsPointsKeptApart) {
  Classroom room;
  Json body = Classroom::stroke(oid(1), 2);
  body["pageId"] = nullptr;
  const Json reply = room.ok("s1", "ink", body);
  EXPECT_EQ(base::json::dump(reply),
            R"({"id":")" + oid(1) +
                R"(","classSessionId":"s-1","placement":{"x":10,"y":20,"width":100,"height":50,)"
                R"("zIndex":1},"sceneRevision":"1","size":{"x":100,"y":50},"width":2.5,)"
                R"("color":4278190080,"revision":"1","authorParticipantId":"s1"})");
  EXPECT_EQ(room.scene()["ink"][0], reply);
  EXPECT_EQ(base::json::dump(room.doc.value()["inkContent"]),
            R"({")" + oid(1) + R"(":[{"x":0,"y":0},{"x":10,"y":0}]})");
  EXPECT_EQ(room.scene()["revision"], "1");
}

TEST(ObjectsInk, CreationChecks) {
  Classroom room;
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  room.ok("t", "ink/" + oid(1) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
  room.refused("t", "ink", Classroom::stroke(oid(1)), "对象 ID 已使用");
  room.refused("t", "ink", Classroom::stroke(oid(2), 1), "笔迹点数无效");
  Json far = Classroom::stroke(oid(2));
  far["points"][1]["x"] = 100000.5;
  room.refused("t", "ink", far, "坐标或尺寸超出范围");
  Json colour = Classroom::stroke(oid(2));
  colour["color"] = -1;
  room.refused("t", "ink", colour, "颜色无效");
  Json width = Classroom::stroke(oid(2));
  width["width"] = 129;
  room.refused("t", "ink", width, "坐标或尺寸超出范围");
  Json orphan = Classroom::stroke(oid(2));
  orphan["parentId"] = oid(77);
  room.refused("t", "ink", orphan, "附着素材已删除");
  Json z = Classroom::stroke(oid(2));
  z["placement"]["zIndex"] = 2.0;
  room.refused("t", "ink", z, "层级无效");
}

TEST(ObjectsInk, TheListHoldsAtMost4096Strokes) {
  Classroom room;
  // Writes 4095 bare entries straight into the document, which is quicker than sending requests
  // and does not advance the revision. Their ids start at 10000 to stay clear of oid(1) and
  // oid(2). One real stroke then makes 4096, and the next is refused.
  Json& ink = room.doc.edit_value()["scene"]["ink"];
  for (int i = 0; i < 4095; ++i) ink.push_back(J(R"({"id": ")" + oid(10000 + i) + R"("})"));
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  room.refused("t", "ink", Classroom::stroke(oid(2)), "对象数量达到上限");
}

// The teacher's stroke takes revision 1 and the student's takes 2, so "1" is out of date for the
// student's stroke. The number 2 is refused as well: revisions are compared as strings. The
// unknown operations quote the right revision, so it is the operation that is refused. The
// successful move gets 3, which shows that none of the refusals advanced the scene.
TEST(ObjectsInk, StudentsEditOnlyTheirOwnStrokes) {
  Classroom room;
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  room.refused("s1", "ink/" + oid(1) + "/placement", placement_body("1"), "只能编辑自己的笔迹");
  room.ok("s1", "ink", Classroom::stroke(oid(2)));
  room.refused("s1", "ink/" + oid(2) + "/placement", placement_body("1"), "对象已更新，请重试");
  room.refused("s1", "ink/" + oid(2) + "/placement", with_revision(placement_body("2"), Json(2)),
               "对象已更新，请重试");
  room.refused("s1", "ink/" + oid(2) + "/spin", placement_body("2"), "未知对象操作");
  room.refused("s1", "ink/" + oid(2), placement_body("2"), "未知对象操作");
  room.refused("s1", "ink/" + oid(2) + "/minimize", J(R"({"expectedObjectRevision": "2",
      "minimized": true})"),
               "只有课件窗口可以最小化");
  const Json moved = room.ok("s1", "ink/" + oid(2) + "/placement", placement_body("2"));
  EXPECT_EQ(moved["placement"], J(kPlace));
  EXPECT_EQ(moved["revision"], "3");
  EXPECT_EQ(moved["sceneRevision"], "3");
  // The teacher edits anyone's stroke.
  room.ok("t", "ink/" + oid(2) + "/placement", placement_body("3"));
}

// A PDF opens on its first page and has no playback. A video starts paused, takes its duration
// from the video_playback rendition, and has a negative start position raised to 0.
TEST(ObjectsMaterials, CreationFromAPreparation) {
  Classroom room;
  const Json pdf = room.pdf(oid(50));
  EXPECT_EQ(pdf["pageId"], Classroom::page(1));
  EXPECT_EQ(pdf["label"], "Lesson");
  EXPECT_FALSE(pdf.contains("playback"));

  // Manifest and item are spliced in as raw JSON text, so they must be valid JSON. The source
  // always names manifest oid(2), which a manifest with another id contradicts.
  const auto body = [](const std::string& id, const std::string& manifest,
                       const std::string& item) {
    return J(R"({"instanceId": ")" + id +
             R"(", "placement": {"x": 0, "y": 0, "width": 8, "height": 6, "zIndex": 0},
      "source": {"assetVersionId": ")" +
             oid(1) + R"(", "manifestId": ")" + oid(2) + R"(", "sourcePreparationSnapshotId": ")" +
             oid(3) + R"(", "sourceItemId": ")" + oid(4) + R"("}, "manifest": )" + manifest +
             R"(, "item": )" + item + "}");
  };
  const std::string video_manifest =
      R"({"kind": "video", "manifestId": ")" + oid(2) +
      R"(", "renditions": [{"role": "video_playback", "video": {"durationMs": 3000}}]})";
  const Json video = room.ok("t", "materials/from-preparation",
                             body(oid(51), video_manifest, R"({"startPositionMs": -5})"));
  EXPECT_EQ(
      base::json::dump(video["playback"]),
      R"({"playing":false,"positionMs":0,"anchorAt":"2024-03-01T10:00:00Z","durationMs":3000})");

  room.refused(
      "t", "materials/from-preparation",
      body(oid(52), R"({"kind": "pdf", "manifestId": ")" + oid(2) + R"(", "pages": []})", "{}"),
      "PDF 没有页面");
  room.refused("t", "materials/from-preparation",
               body(oid(52), R"({"kind": "pdf", "manifestId": ")" + oid(9) + R"("})", "{}"),
               "素材版本不一致");
  // A missing source member and a malformed one get different messages. These refused attempts
  // leave oid(52) free for the label case below.
  Json no_source = body(oid(52), video_manifest, "{}");
  no_source["source"].erase("sourceItemId");
  room.refused("t", "materials/from-preparation", no_source, "缺少素材来源");
  Json bad_source = body(oid(52), video_manifest, "{}");
  bad_source["source"]["manifestId"] = "v2";
  room.refused("t", "materials/from-preparation", bad_source, "素材来源无效");
  Json label = body(oid(52), video_manifest, "{}");
  // 119 letters and two Chinese characters make 121 characters, and the label is cut to 120. The
  // limit counts characters, not bytes: the kept label is 122 bytes long and no character is
  // split.
  label["item"]["label"] = std::string(119, 'a') + "中文";
  EXPECT_EQ(room.ok("t", "materials/from-preparation", label)["label"],
            std::string(119, 'a') + "中");
  room.refused("t", "live-videos",
               J(R"({"instanceId": ")" + oid(60) + R"(", "placement": )" + kPlace +
                 R"(, "participantId": "ghost"})"),
               "视频成员不存在");
  room.refused("s1", "materials/from-preparation", body(oid(53), video_manifest, "{}"),
               "没有白板操作权限");
}

// The removal is a single step, revision 6, that covers the material and what is attached to it.
// Attached strokes leave the ink list, but an attached text stays in its list, marked deleted and
// stamped 6. The stroke's points remain in inkContent after it is removed, and the free-standing
// stroke is untouched.
TEST(ObjectsLifecycle, RemovingAMaterialTakesItsAnnotationsAlong) {
  Classroom room;
  room.pdf(oid(50));  // S 1
  for (int i = 1; i <= 2; ++i) {
    Json stroke = Classroom::stroke(oid(i));
    stroke["parentId"] = oid(50);
    stroke["pageId"] = Classroom::page(1);
    stroke["baseSize"] = J(R"({"x": 800, "y": 600})");
    room.ok("t", "ink", stroke);  // S 2, 3
  }
  room.ok("t", "texts/" + oid(3),
          J(R"({"object": {"text": "note", "deleted": false, "bold": false, "font": "kai",
               "color": 255, "fontSize": 16, "placement": )" +
            std::string(kPlace) + R"(, "parentId": ")" + oid(50) +
            R"(", "baseSize": {"x": 800, "y": 600}}})"));  // S 4
  room.ok("t", "ink", Classroom::stroke(oid(4)));          // S 5, free-standing

  const Json reply =
      room.ok("t", "materials/" + oid(50) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
  EXPECT_EQ(base::json::dump(reply),
            R"({"id":")" + oid(50) + R"(","sceneRevision":"6","revision":"6"})");
  EXPECT_TRUE(room.scene()["materials"].empty());
  ASSERT_EQ(room.scene()["ink"].size(), 1u);
  EXPECT_EQ(room.scene()["ink"][0]["id"], oid(4));
  EXPECT_EQ(room.scene()["texts"][0]["deleted"], true);
  EXPECT_EQ(room.scene()["texts"][0]["revision"], "6");
  EXPECT_EQ(room.doc.value()["removed"][oid(50)]["sceneRevision"], "6");
  EXPECT_TRUE(room.doc.value()["inkContent"].contains(oid(1)));

  room.refused("t", "materials/" + oid(50) + "/placement", placement_body("6"), "对象已移除");
  // The removal gave the entry revision 6, so a restore must quote 6 and not the 1 the material
  // had on the board.
  room.refused("t", "materials/" + oid(50) + "/restore", placement_body("1"), "对象已更新，请重试");
  const Json restored = room.ok("t", "materials/" + oid(50) + "/restore", placement_body("6"));
  EXPECT_EQ(restored["placement"], J(kPlace));
  EXPECT_EQ(restored["sceneRevision"], "7");
  EXPECT_EQ(room.scene()["materials"][0], restored);
  // Restoring does not delete the removed entry. A second restore is therefore still possible, but
  // it has to quote 7, the revision the first one set.
  EXPECT_TRUE(room.doc.value()["removed"].contains(oid(50)));
  room.refused("t", "materials/" + oid(50) + "/restore", placement_body("6"), "对象已更新，请重试");
  room.ok("t", "materials/" + oid(50) + "/restore", placement_body("7"));

  // A removed stroke restored while its parent is gone fails the attachment check.
  Classroom other;
  other.pdf(oid(50));
  Json stroke = Classroom::stroke(oid(1));
  stroke["parentId"] = oid(50);
  stroke["baseSize"] = J(R"({"x": 800, "y": 600})");
  other.ok("t", "ink", stroke);
  other.ok("t", "materials/" + oid(50) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
  other.refused("t", "ink/" + oid(1) + "/restore", placement_body("2"), "对象已移除");
}

// Creating two strokes uses revisions 1 and 2 and the removal 3, so the restore quotes 3 and
// receives 4. The stroke returns at the end of the list, not at its former index, so it now
// follows oid(2).
TEST(ObjectsLifecycle, RestoringAStrokeAppendsItAgain) {
  Classroom room;
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  room.ok("t", "ink", Classroom::stroke(oid(2)));
  room.ok("t", "ink/" + oid(1) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
  const Json back = room.ok("t", "ink/" + oid(1) + "/restore", placement_body("3"));
  EXPECT_EQ(back["revision"], "4");
  ASSERT_EQ(room.scene()["ink"].size(), 2u);
  EXPECT_EQ(room.scene()["ink"][1]["id"], oid(1));
}

// Each test starts with one paused 3000 ms video at revision 1, and its first request must quote
// "1".
class ObjectsVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    room.ok("t", "materials/from-preparation",
            J(R"({"instanceId": ")" + oid(51) + R"(", "placement": )" + kPlace + R"(,
      "source": {"assetVersionId": ")" +
              oid(1) + R"(", "manifestId": ")" + oid(2) + R"(", "sourcePreparationSnapshotId": ")" +
              oid(3) + R"(", "sourceItemId": ")" + oid(4) +
              R"("}, "manifest": {"kind": "video", "manifestId": ")" + oid(2) +
              R"(", "renditions": [{"role": "video_playback", "video": {"durationMs": 3000}}]},
      "item": {}})"));
  }
  // The position is Json so that a test can send a fraction.
  Json play(bool playing, Json position, const std::string& revision) {
    Json body = Json::object();
    body["playing"] = playing;
    body["positionMs"] = position;
    body["expectedObjectRevision"] = revision;
    return body;
  }
  std::string path(const char* op) { return "materials/" + oid(51) + "/" + op; }
  Classroom room;
};

// A position equal to the duration is allowed; 3001 is not. Positions that are negative or
// fractional get a different message from those past the end.
TEST_F(ObjectsVideo, PlaybackPositionsWithinTheDuration) {
  room.refused("t", path("playback"), play(true, Json(-1), "1"), "视频位置无效");
  room.refused("t", path("playback"), play(true, Json(1.5), "1"), "视频位置无效");
  room.refused("t", path("playback"), play(true, Json(3001), "1"), "视频位置超出范围");
  const Json reply = room.ok("t", path("playback"), play(true, Json(3000), "1"));
  // anchorAt now comes last, whereas at creation it stood before durationMs: the change removes
  // the member and adds it again.
  EXPECT_EQ(
      base::json::dump(reply["playback"]),
      R"({"playing":true,"positionMs":3000,"durationMs":3000,"anchorAt":"2024-03-01T10:00:00Z"})");
}

// The video plays from 1000 ms and the clock moves 2.5 s, which gives 3500 ms, held to the
// duration of 3000. Minimising stores the revision of that change, "3", rather than true. While
// minimised, a request to play is refused, but one that stays paused is accepted and takes
// revision 4, which the restore then quotes.
TEST_F(ObjectsVideo, MinimisingStopsAPlayingVideoWhereItIs) {
  room.ok("t", path("playback"), play(true, Json(1000), "1"));
  room.at = "2024-03-01T10:00:02.5Z";
  const Json reply =
      room.ok("t", path("minimize"), J(R"({"minimized": true, "expectedObjectRevision": "2"})"));
  EXPECT_EQ(reply["minimized"], "3");
  EXPECT_EQ(
      base::json::dump(reply["playback"]),
      R"({"playing":false,"positionMs":3000,"durationMs":3000,"anchorAt":"2024-03-01T10:00:02.5Z"})");
  room.refused("t", path("minimize"), J(R"({"minimized": true, "expectedObjectRevision": "3"})"),
               "课件已是这个状态");
  room.refused("t", path("minimize"), J(R"({"minimized": 1, "expectedObjectRevision": "3"})"),
               "最小化状态无效");
  room.refused("t", path("playback"), play(true, Json(0), "3"), "视频已最小化");
  room.ok("t", path("playback"), play(false, Json(0), "3"));
  // Restoring the window removes "minimized" by swap: the last member takes its place.
  const Json restored =
      room.ok("t", path("minimize"), J(R"({"minimized": false, "expectedObjectRevision": "4"})"));
  EXPECT_FALSE(restored.contains("minimized"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : restored.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "classSessionId", "placement", "sceneRevision",
                                      "assetVersionId", "manifestId", "sourcePreparationSnapshotId",
                                      "sourceItemId", "manifest", "playback"}));
}

TEST(ObjectsLiveVideo, PlacedByTheTeacherOnly) {
  Classroom room;
  const Json video = room.ok("t", "live-videos",
                             J(R"({"instanceId": ")" + oid(60) + R"(", "placement": )" + kPlace +
                               R"(, "participantId": "s1"})"));
  EXPECT_EQ(video["participantId"], "s1");
  // A student's move, delete or insert of a call picture, with the materials right or without
  // it, leaves the document as it was.
  const std::string place =
      std::string(R"({"expectedObjectRevision": "1", "placement": )") + kPlace + "}";
  const std::string insert = R"({"instanceId": ")" + oid(61) + R"(", "placement": )" + kPlace +
                             R"(, "participantId": "s2"})";
  struct Attempt {
    std::string path, body;
  };
  const Attempt attempts[] = {
      {"live-videos/" + oid(60) + "/placement", place},
      {"live-videos/" + oid(60) + "/remove", R"({"expectedObjectRevision": "1"})"},
      {"live-videos", insert}};
  // Participant 2 is s2. Without the materials right the general permission check refuses the
  // request; with it the request gets further and meets the teacher-only rule, hence the two
  // messages.
  for (const bool materials : {false, true}) {
    room.doc.edit_value()["participants"][2]["canEditMaterials"] = materials;
    for (const Attempt& a : attempts)
      room.refused("s2", a.path, J(a.body),
                   materials ? "只有老师可以摆放课件和画面" : "没有白板操作权限");
  }
  room.refused("t", "live-videos/" + oid(60) + "/minimize",
               J(R"({"minimized": true, "expectedObjectRevision": "1"})"),
               "只有课件窗口可以最小化");
  room.refused("t", "live-videos/" + oid(60) + "/cut", J(R"({"expectedObjectRevision": "1"})"),
               "未知对象操作");
  // Quoting "1" still works here, which confirms that no attempt above changed the live video.
  room.ok("t", "live-videos/" + oid(60) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
  EXPECT_EQ(room.doc.value()["removed"][oid(60)]["participantId"], "s1");
}

// A courseware change has its own revision, starting from "0", and quotes it as expectedRevision.
// Here it becomes 1 and the scene goes from 1 to 2, while the material keeps sceneRevision 1, so
// edits to its placement do not go stale with each courseware step.
TEST(ObjectsCourseware, AChangeAdvancesTheSceneButNotTheObject) {
  Classroom room;
  room.pdf(oid(50), "web_package");
  room.refused("t", "materials/" + oid(50) + "/courseware", J("{}"), "课件状态已更新，请重试");
  Json state = J(R"({"path": "p2.html", "data": {"n": 1}})");
  Json body = Json::object();
  body["expectedRevision"] = "0";
  body["patch"] = J(R"({"path": "p2.html", "data": {"n": 1}})");
  // The hash covers the whole state after the patch. There is no earlier state here, so patch and
  // result have the same content.
  body["hash"] = courseware::state_hash(state);
  room.refused("s2", "materials/" + oid(50) + "/courseware", body, "老师尚未授权你操作课件");
  const Json reply = room.ok("t", "materials/" + oid(50) + "/courseware", body);
  EXPECT_EQ(reply, J(R"({"revision": "1", "hash": ")" + courseware::state_hash(state) + R"("})"));
  const Json& material = room.scene()["materials"][0];
  EXPECT_EQ(material["sceneRevision"], "1");
  EXPECT_EQ(material["courseware"]["by"], "t");
  EXPECT_EQ(room.scene()["revision"], "2");
  // Sending the same body again is refused because its expectedRevision "0" is now out of date.
  room.refused("t", "materials/" + oid(50) + "/courseware", body, "课件状态已更新，请重试");

  Classroom pdf;
  pdf.pdf(oid(50));
  pdf.refused("t", "materials/" + oid(50) + "/courseware", body, "不是课件");
}

}  // namespace

namespace {

// A removed object comes back only into the list it was removed from: "removed" is looked up by
// id alone, so each kind's restore must refuse the other kinds' entries.
TEST(ObjectsLifecycle, RestoreKeepsTheKindTheObjectWasRemovedFrom) {
  // The request path and the scene list have the same name except for live videos, so both are
  // kept.
  struct Kind {
    const char* path;
    const char* list;
  };
  const Kind kinds[] = {{"ink", "ink"}, {"materials", "materials"}, {"live-videos", "liveVideos"}};
  for (const Kind& from : kinds) {
    Classroom room;
    const std::string id = oid(60);
    const std::string kind = from.path;
    if (kind == "ink") {
      room.ok("t", "ink", Classroom::stroke(id));
    } else if (kind == "materials") {
      room.pdf(id);
    } else {
      room.ok("t", "live-videos",
              J(R"({"instanceId": ")" + id + R"(", "participantId": "s1", "placement": )" +
                std::string(kPlace) + "}"));
    }
    room.ok("t", kind + "/" + id + "/remove", J(R"({"expectedObjectRevision": "1"})"));
    for (const Kind& into : kinds) {
      // Wrapping one side in string_view compares the characters; two bare const char* would
      // compare addresses.
      if (std::string_view(into.path) == from.path) continue;
      SCOPED_TRACE(kind + " restored as " + into.path);
      // Creation and removal use revisions 1 and 2, so "2" is correct and only the kind can cause
      // the refusal. The restore after this loop quotes "2" as well, which works because the
      // refusals left the entry unchanged.
      room.refused("t", std::string(into.path) + "/" + id + "/restore", placement_body("2"),
                   "对象已移除");
      EXPECT_TRUE(room.scene()[into.list].empty());
    }
    const Json back = room.ok("t", kind + "/" + id + "/restore", placement_body("2"));
    EXPECT_EQ(back["id"], id);
    ASSERT_EQ(room.scene()[from.list].size(), 1u) << kind;
  }
}

// An entry that carries the marks of no kind, or of two, is restored as nothing.
TEST(ObjectsLifecycle, RemovedEntryOfNoOneKindIsNotRestored) {
  // The first entry has neither an author nor a participant nor any material member. The second
  // combines a stroke's authorParticipantId with a live video's participantId.
  for (const char* entry : {R"({"id": "X", "sceneRevision": "2", "placement": {}})",
                            R"({"id": "X", "sceneRevision": "2", "revision": "2",
                                "authorParticipantId": "t", "participantId": "s1"})"}) {
    Classroom room;
    room.ok("t", "ink", Classroom::stroke(oid(60)));
    room.ok("t", "ink/" + oid(60) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
    std::string text(entry);
    text.replace(text.find('X'), 1, oid(60));
    // Overwrites the entry left by a real removal, keeping its id and revision 2. The restores
    // below thus quote a matching revision and fail only because the kind cannot be settled.
    room.doc.edit_value()["removed"][oid(60)] = J(text);
    for (const char* kind : {"ink", "materials", "live-videos"}) {
      room.refused("t", std::string(kind) + "/" + oid(60) + "/restore", placement_body("2"),
                   "对象已移除");
    }
  }
}

}  // namespace
