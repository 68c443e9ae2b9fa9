// The ink cut: pieces, their points (the same as the board eraser's), tombstone and limits.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

#include "classroom_fixture.hpp"
#include "core/base/json_packed.hpp"
#include "core/base/json_reader.hpp"
#include "core/realtime/document/points.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/scene/eraser.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

const char* kPlace = R"({"x": 5, "y": 6, "width": 70, "height": 80, "zIndex": 2})";

// Builds the request for one piece. from and to are positions along the stroke counted in points:
// on (0, 0), (10, 0), (20, 0) the position 0.5 lies at x = 5. They and the offset are Json rather
// than numbers so that refusal cases can pass text or null.
Json piece(const std::string& id, Json from, Json to, Json ox = Json(0), Json oy = Json(0)) {
  Json request = J(R"({"size": {"x": 10, "y": 10}})");
  request["id"] = id;
  request["from"] = from;
  request["to"] = to;
  request["offset"] = Json::object();
  request["offset"]["x"] = ox;
  request["offset"]["y"] = oy;
  request["placement"] = J(kPlace);
  return request;
}

Json cut_body(const std::string& revision, std::vector<Json> pieces) {
  Json body = Json::object();
  body["expectedObjectRevision"] = revision;
  body["pieces"] = Json::array();
  for (Json& p : pieces) body["pieces"].push_back(std::move(p));
  return body;
}

// A room with one stroke (0, 0), (10, 0), (20, 0) by s1 at revision "1".
Classroom with_stroke() {
  Classroom room;
  room.ok("s1", "ink", Classroom::stroke(oid(1), 3));
  return room;
}

std::string cut_path() {
  return "ink/" + oid(1) + "/cut";
}

TEST(InkCut, PiecesReplaceTheStroke) {
  Classroom room = with_stroke();
  // This second stroke raises the scene revision to 2, so the cut below becomes revision 3 while
  // still naming the first stroke's own "1".
  room.ok("t", "ink", Classroom::stroke(oid(2), 2));
  const Json reply = room.ok("s1", cut_path(),
                             cut_body("1", {piece(oid(10), 0.5, 1.5, 5, 0), piece(oid(11), 1, 1)}));
  // Positions 0.5 and 1.5 fall at x = 5 and x = 15 with the point at 10 between them; taking off
  // the offset of 5 leaves 0, 5 and 10.
  EXPECT_EQ(base::json::dump(room.doc.value()["inkContent"][oid(10)]),
            R"([{"x":0.0,"y":0.0},{"x":5.0,"y":0.0},{"x":10.0,"y":0.0}])");
  // Equal from and to give a dot, stored as the same point twice.
  EXPECT_EQ(base::json::dump(room.doc.value()["inkContent"][oid(11)]),
            R"([{"x":10.0,"y":0.0},{"x":10.0,"y":0.0}])");
  ASSERT_EQ(reply["pieces"].size(), 2u);
  // The comparison is on text, so it also fixes the order of members and revisions being strings.
  // Width, colour and author come from the stroke; placement and size from the request.
  EXPECT_EQ(
      base::json::dump(reply["pieces"][0]),
      R"({"id":")" + oid(10) +
          R"(","classSessionId":"s-1","placement":{"x":5,"y":6,"width":70,"height":80,"zIndex":2},)"
          R"("sceneRevision":"3","size":{"x":10,"y":10},"width":2.5,"color":4278190080,)"
          R"("revision":"3","authorParticipantId":"s1","sourceId":")" +
          oid(1) + R"("})");
  EXPECT_EQ(reply["id"], oid(1));
  EXPECT_EQ(reply["revision"], "3");
  // The pieces come last; the stroke is a tombstone with the cut's revision; its points stay.
  const Json& ink = room.scene()["ink"];
  ASSERT_EQ(ink.size(), 3u);
  EXPECT_EQ(ink[0]["id"], oid(2));
  EXPECT_EQ(ink[1], reply["pieces"][0]);
  EXPECT_EQ(room.doc.value()["removed"][oid(1)]["revision"], "3");
  EXPECT_TRUE(room.doc.value()["inkContent"].contains(oid(1)));
  EXPECT_EQ(room.scene()["revision"], "3");
  // The author cuts a piece again.
  room.ok("s1", "ink/" + oid(10) + "/cut", cut_body("3", {piece(oid(12), 0, 2)}));
  // sourceId names the stroke that was cut directly, here the piece, not the first stroke of the
  // chain.
  EXPECT_EQ(room.scene()["ink"].back()["sourceId"], oid(10));
}

// An empty list of pieces is a valid cut and works as a removal, whereas a body with no list at
// all is refused, as Refusals shows.
TEST(InkCut, NoPiecesRemovesTheStroke) {
  Classroom room = with_stroke();
  const Json reply = room.ok("t", cut_path(), cut_body("1", {}));
  EXPECT_EQ(base::json::dump(reply), R"({"id":")" + oid(1) + R"(","revision":"2","pieces":[]})");
  EXPECT_TRUE(room.scene()["ink"].empty());
}

TEST(InkCut, PiecePointsAreTheBoardErasersPieces) {
  // Fractional points, a fractional cut and the eraser's own offset: the document's piece must
  // hold exactly the points the board's eraser gives the same piece.
  const std::vector<scene::Vec2> points = {
      {3.3f, 7.7f}, {14.1f, 2.9f}, {25.55f, 19.05f}, {31.0f, 4.4f}};
  const scene::SceneObject stroke{std::nullopt, "",
                                  scene::InkContent{scene::make_points(points), {40, 30}, 0, 3},
                                  base::Uuid::new_v4(), scene::Rect{{0, 0}, {40, 30}}};
  // With four points the last position is 3. The ranges take an inner part, the whole stroke, a
  // dot, a part of one segment and a sliver at the very end.
  for (const auto& [from, to] : std::vector<std::pair<double, double>>{
           {0.25, 2.75}, {0, 3}, {1.5, 1.5}, {0.1, 0.9}, {2.999, 3}}) {
    const auto expected = scene::eraser::make_piece(stroke, from, to);
    ASSERT_TRUE(expected);
    Classroom room;
    Json body = Classroom::stroke(oid(1), 0);
    for (const scene::Vec2& p : points) {
      Json point = Json::object();
      // Widening float to double is exact, so the document starts from the very coordinates the
      // eraser was given.
      point["x"] = static_cast<double>(p.x);
      point["y"] = static_cast<double>(p.y);
      body["points"].push_back(point);
    }
    room.ok("t", "ink", body);
    room.ok("t", cut_path(),
            cut_body("1", {piece(oid(10), from, to, static_cast<double>(expected->offset.x),
                                 static_cast<double>(expected->offset.y))}));
    const auto& ink = *expected->object.as<scene::InkContent>();
    std::vector<std::pair<float, float>> want;
    for (const scene::Vec2& p : *ink.points) want.emplace_back(p.x, p.y);
    EXPECT_EQ(room.doc.value()["inkContent"][oid(10)], realtime::document::points_to_json(want))
        << from << ".." << to;
  }
}

TEST(InkCut, Refusals) {
  struct Case {
    Json body;
    const char* failure;
  };
  std::vector<Json> many;
  // One piece above the count the check lets through; the 256-piece cuts in the death test get
  // past it and meet the size limit instead.
  for (int i = 0; i < 257; ++i) many.push_back(piece(oid(100 + i), 0, 1));
  Json no_id = piece(oid(10), 0, 1);
  no_id.erase("id");
  Json bad_z = piece(oid(10), 0, 1);
  bad_z["placement"]["zIndex"] = 1.5;
  Json bad_size = piece(oid(10), 0, 1);
  bad_size["size"] = J(R"({"x": 0, "y": 1})");
  // The stroke's last position is 2, so 2.5 lies beyond it. The id ending in a capital A is a UUID
  // but not in canonical lower case. A repeated piece id and the id of the stroke itself both
  // count as used.
  const std::vector<Case> cases = {
      {J(R"({"expectedObjectRevision": "1"})"), "笔迹片段无效"},
      {cut_body("1", many), "笔迹片段无效"},
      {cut_body("1", {no_id}), "缺少对象 ID"},
      {cut_body("1", {piece("x", 0, 1)}), "无效对象 ID"},
      {cut_body("1", {piece("00000000-0000-4000-8000-00000000000A", 0, 1)}),
       "对象 ID 必须为规范 UUID"},
      {cut_body("1", {piece(oid(10), 0, 1), piece(oid(10), 1, 2)}), "对象 ID 已使用"},
      {cut_body("1", {piece(oid(1), 0, 1)}), "对象 ID 已使用"},
      {cut_body("1", {piece(oid(10), 1, 0.5)}), "笔迹片段无效"},
      {cut_body("1", {piece(oid(10), -0.1, 1)}), "笔迹片段无效"},
      {cut_body("1", {piece(oid(10), 0, 2.5)}), "笔迹片段无效"},
      {cut_body("1", {piece(oid(10), Json("0"), 1)}), "笔迹片段无效"},
      {cut_body("1", {piece(oid(10), 0, 1, 100000.5)}), "坐标或尺寸超出范围"},
      {cut_body("1", {piece(oid(10), 0, 1, 0, Json())}), "坐标或尺寸超出范围"},
      {cut_body("1", {bad_size}), "坐标或尺寸超出范围"},
      {cut_body("1", {bad_z}), "层级无效"},
      {cut_body("2", {}), "对象已更新，请重试"},
  };
  for (const Case& c : cases) {
    Classroom room = with_stroke();
    room.refused("s1", cut_path(), c.body, c.failure);
  }
  Classroom room = with_stroke();
  // The bounds are inclusive: an offset of 100000 either way and a to at the last point are
  // accepted, where 100000.5 was refused.
  room.ok("s1", cut_path(), cut_body("1", {piece(oid(10), 0, 2, 100000, -100000)}));

  Classroom other = with_stroke();
  // A tombstone holds its id even when it is an empty object.
  other.doc.edit_value()["removed"][oid(9)] = J("{}");
  other.refused("s1", cut_path(), cut_body("1", {piece(oid(9), 0, 1)}), "对象 ID 已使用");
  // Permission to write on the board is checked before ownership: s2 is refused first for the one
  // and, once granted it, for the other.
  other.refused("s2", cut_path(), cut_body("1", {}), "没有白板操作权限");
  other.doc.edit_value()["participants"][2]["canWriteBoard"] = true;
  other.refused("s2", cut_path(), cut_body("1", {}), "只能编辑自己的笔迹");
}

// Each body here asks for no pieces, so the stored points are checked even when none would be
// copied.
TEST(InkCut, StoredPointsMustBeUsable) {
  // A single point is too short for a cut, a point without y is invalid, and an object in place of
  // the list counts as missing, just as the erased entry below does.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"([{"x": 0, "y": 0}])", "笔迹片段无效"},
      {R"([{"x": 0, "y": 0}, {"x": 1}])", "笔迹数据无效"},
      {R"({"x": 0})", "笔迹数据缺失"},
  };
  for (const auto& [stored, failure] : cases) {
    Classroom room = with_stroke();
    room.doc.edit_value()["inkContent"][oid(1)] = J(stored);
    room.refused("s1", cut_path(), cut_body("1", {}), failure);
  }
  Classroom room = with_stroke();
  room.doc.edit_value()["inkContent"].erase(oid(1));
  room.refused("s1", cut_path(), cut_body("1", {}), "笔迹数据缺失");
}

TEST(InkCut, AStrokeWhosePointsWereReadPackedCutsAsThePlainOne) {
  // Pen positions as the board sends them, and a list that does not pack (whole numbers).
  for (const char* points : {R"([{"x":0.5,"y":0.0},{"x":10.25,"y":-1.5},{"x":20.0,"y":3.1}])",
                             R"([{"x":0,"y":0},{"x":10,"y":0},{"x":20,"y":0}])"}) {
    SCOPED_TRACE(points);
    Classroom plain;
    Json stroke = Classroom::stroke(oid(1), 3);
    stroke["points"] = J(points);
    plain.ok("s1", "ink", stroke);
    Classroom read = plain;
    static constexpr std::string_view kWay[] = {"inkContent", "*"};
    read.doc = realtime::document::Document(*base::json::parse_long(plain.text(), kWay));
    EXPECT_EQ(read.text(), plain.text());
    const Json body = cut_body("1", {piece(oid(10), 0.5, 1.5, 5, 0), piece(oid(11), 1, 2)});
    const Json reply = plain.ok("s1", cut_path(), body);
    EXPECT_EQ(read.ok("s1", cut_path(), body), reply);
    EXPECT_EQ(read.text(), plain.text());
    EXPECT_EQ(read.doc.text_size(), plain.text().size());
    // A packed list without both coordinates is unusable, as the plain one is.
    read.doc.edit_value()["inkContent"][oid(10)] =
        *base::json::packed(J(R"([{"x":1.0,"z":2.0},{"x":1.0,"z":2.0}])"));
    // The first cut gave its pieces revision 2, so the refusal here comes from the points and not
    // from a stale revision.
    read.refused("s1", "ink/" + oid(10) + "/cut", cut_body("2", {}), "笔迹数据无效");
  }
}

// The stroke being cut leaves the list, so two pieces give 4095 - 1 + 2 = 4096 and three would
// give 4097.
TEST(InkCut, TheInkListStaysWithin4096Strokes) {
  Classroom room = with_stroke();
  Json& ink = room.doc.edit_value()["scene"]["ink"];
  for (int i = 0; i < 4094; ++i) ink.push_back(J(R"({"id": ")" + oid(10000 + i) + R"("})"));
  // 4095 strokes: two pieces fill the list to 4096, three would pass it.
  room.refused("s1", cut_path(),
               cut_body("1", {piece(oid(10), 0, 1), piece(oid(11), 0, 1), piece(oid(12), 0, 1)}),
               "笔迹片段无效");
  room.ok("s1", cut_path(), cut_body("1", {piece(oid(10), 0, 1), piece(oid(11), 0, 1)}));
  EXPECT_EQ(room.scene()["ink"].size(), 4096u);
}

TEST(InkCut, ALaterFailureInTheBatchUndoesTheCut) {
  Classroom room = with_stroke();
  Json batch = J(R"({"operations": [{"path": "ink/)" + oid(1) + R"(/cut"},
                                     {"path": "ink/)" +
                 oid(99) + R"(/remove", "body": {}}]})");
  batch["operations"][0]["body"] = cut_body("1", {piece(oid(10), 0, 1)});
  room.refused("s1", "ink/batch", batch, "对象已移除");
}

// A stroke of 65536 points, the most a stroke may have, by the teacher at revision "1".
Classroom with_long_stroke() {
  Classroom room;
  Json body = Classroom::stroke(oid(1), 2);
  body["points"] = Json::array();
  for (int i = 0; i < 65536; ++i) {
    Json point = Json::object();
    point["x"] = i % 1000;
    point["y"] = i % 7;
    body["points"].push_back(std::move(point));
  }
  room.ok("t", "ink", body);
  return room;
}

// Requests count pieces that each span the whole long stroke, whose last position is 65535. Only
// the list is kept, so the revision passed to cut_body does not matter.
Json whole_pieces(int first_id, int count) {
  std::vector<Json> pieces;
  for (int i = 0; i < count; ++i) pieces.push_back(piece(oid(first_id + i), 0, 65535));
  return cut_body("", std::move(pieces))["pieces"];
}

// Pieces whose points alone cannot fit in a snapshot are refused before they are built: a few
// hundred bytes of requests must not make every client build gigabytes of points.
TEST(InkCutDeathTest, PiecesBeyondTheSnapshotLimitAreNeverBuilt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  // This style runs the test binary anew for each death statement, so the child does not inherit
  // the parent's memory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Meant for a child process, since it limits memory and then exits. The room is made before the
  // limit is set, so only applying the operation has to allocate under it.
  const auto refused_within_memory = [](const std::string& path, const Json& body,
                                        Classroom (*make)() = with_long_stroke) {
    Classroom room = make();
    const rlimit memory{std::size_t{1} << 30, std::size_t{1} << 30};
    setrlimit(RLIMIT_AS, &memory);
    const auto reply = room.run("t", path, body);
    // The exit code is what the parent sees, so it stands for the comparison: 0 for exactly the
    // size refusal, 1 for all else.
    std::exit(!reply && reply.error() == "课堂内容超过同步上限" ? 0 : 1);
  };
  // 256 copies of the whole stroke in one cut.
  Json one_cut = Json::object();
  one_cut["expectedObjectRevision"] = "1";
  one_cut["pieces"] = whole_pieces(100, 256);
  EXPECT_EXIT(refused_within_memory(cut_path(), one_cut), ::testing::ExitedWithCode(0), "");
  // Seven copies alone may still fit; cutting each new piece into seven more within one batch
  // cannot.
  Json batch = J(R"({"operations": []})");
  std::string stroke = oid(1);
  // Each round cuts the first piece of the round before into seven whole copies. Ids advance by
  // ten, 1000 to 1006, then 1010 to 1016, so they do not collide. Source points stay stored after
  // a cut, so 64 rounds ask for 448 copies.
  for (int step = 0; step < 64; ++step) {
    Json entry = Json::object();
    entry["path"] = "ink/" + stroke + "/cut";
    entry["body"]["expectedObjectRevision"] = step == 0 ? "1" : "2";
    entry["body"]["pieces"] = whole_pieces(1000 + 10 * step, 7);
    batch["operations"].push_back(std::move(entry));
    stroke = oid(1000 + 10 * step);
  }
  EXPECT_EXIT(refused_within_memory("ink/batch", batch), ::testing::ExitedWithCode(0), "");
  // A short stroke that carries four megabytes in a member every piece copies.
  const auto heavy_stroke = [] {
    Classroom room;
    Json body = Classroom::stroke(oid(1), 2);
    // Copied into 256 pieces, these characters come to 1,024,000,000, although each piece has only
    // two points.
    body["baseSize"] = std::string(4'000'000, 'a');
    room.ok("t", "ink", body);
    return room;
  };
  Json heavy_cut = Json::object();
  heavy_cut["expectedObjectRevision"] = "1";
  heavy_cut["pieces"] = Json::array();
  for (int i = 0; i < 256; ++i) heavy_cut["pieces"].push_back(piece(oid(100 + i), 0, 1));
  EXPECT_EXIT(refused_within_memory(cut_path(), heavy_cut, +heavy_stroke),
              ::testing::ExitedWithCode(0), "");
}

// The counterpart of the death test: five whole copies, 327,680 points, stay within the limit and
// must not be refused early.
TEST(InkCut, PiecesThatFitTheSnapshotAreStillCut) {
  Classroom room = with_long_stroke();
  Json body = Json::object();
  body["expectedObjectRevision"] = "1";
  body["pieces"] = whole_pieces(100, 5);
  const Json reply = room.ok("t", cut_path(), body);
  ASSERT_EQ(reply["pieces"].size(), 5u);
  EXPECT_EQ(room.doc.value()["inkContent"][oid(104)].size(), 65536u);
}

}  // namespace
