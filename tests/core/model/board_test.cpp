/*
 * Checks how board materials, placements, snapshots and ink records are read from JSON. The
 * helpers build texts from shared fragments, so a case shows only the members it varies, and most
 * go through read_everywhere. Much of the work lies in the material source, which has no tag and
 * is told apart by the keys present. The rest fixes number ranges, null against absent, array
 * lengths and which error is reported.
 */
#include "core/model/board.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/model/ink.hpp"
#include "read_everywhere.hpp"

namespace model::board {
namespace {

using base::json::Json;
using model::testing::read_everywhere;
using wire::Failure;

// These have to be well-formed UUIDs, because a file source with a malformed id is not taken as a
// file source.
constexpr const char* kA = "11111111-1111-4111-8111-111111111111";
constexpr const char* kB = "22222222-2222-4222-8222-222222222222";
constexpr const char* kC = "33333333-3333-4333-8333-333333333333";
constexpr const char* kD = "44444444-4444-4444-8444-444444444444";
constexpr const char* kP = "55555555-5555-4555-8555-555555555555";

std::string q(const char* id) {
  // Adds the quotes only and escapes nothing, so it suits plain ids.
  return std::string("\"") + id + "\"";
}

// A material object with its own keys and the given source keys and extra members.
std::string material(const std::string& members) {
  // The members are pasted in just before the closing brace, so they must be empty or begin with a
  // comma.
  return std::string(R"({"id":)") + q(kA) +
         R"(,"placement":{"x":1,"y":2,"width":3,"height":4,"zIndex":5},"sceneRevision":"7")" +
         members + "}";
}
const std::string kFileKeys = std::string(R"(,"assetVersionId":)") + q(kA) + R"(,"manifestId":)" +
                              q(kB) + R"(,"sourcePreparationSnapshotId":)" + q(kC) +
                              R"(,"sourceItemId":)" + q(kD);
// One key short of a file source: sourceItemId is missing.
const std::string kThreeFileKeys = std::string(R"(,"assetVersionId":)") + q(kA) +
                                   R"(,"manifestId":)" + q(kB) +
                                   R"(,"sourcePreparationSnapshotId":)" + q(kC);
const std::string kLive = std::string(R"(,"participantId":)") + q(kP);

TEST(BoardRecords, MaterialSourceIsToldByItsKeys) {
  struct Row {
    const char* label;
    std::string members;
    int variant;  // 0 file, 1 live, -1 refused
  };
  // The file form is tried first and wins whenever its four keys are valid, wherever participantId
  // stands. A missing, malformed or repeated file key does not fail the material by itself: it
  // only rules out the file form, and a single participantId then makes it live. With neither form
  // left the material is refused.
  const Row rows[] = {
      {"file", kFileKeys, 0},
      {"file with participant", kFileKeys + kLive, 0},
      {"participant before file keys", kLive + kFileKeys, 0},
      {"three file keys and participant", kThreeFileKeys + kLive, 1},
      {"three file keys", kThreeFileKeys, -1},
      {"live", kLive, 1},
      {"file key not a UUID", kThreeFileKeys + R"(,"sourceItemId":"x")" + kLive, 1},
      {"file key twice", kFileKeys + R"(,"manifestId":)" + q(kB) + kLive, 1},
      {"participant twice", kLive + kLive, -1},
      {"nothing", "", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto text = material(row.members);
    const auto result = read_everywhere<Material>(text);
    const auto from_value = Material::visit_map(Json::parse(text));
    if (row.variant < 0) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().failure, Failure::no_variant) << result.error().text();
      EXPECT_EQ(result.error().message, "data did not match any variant of untagged enum Source");
      continue;
    }
    ASSERT_TRUE(result) << result.error().text();
    // The expected numbers are the positions of the alternatives in the source variant, so
    // reordering those alternatives breaks this table.
    EXPECT_EQ(static_cast<int>(result->source.value.index()), row.variant);
    if (row.label != std::string("file key twice")) {  // a parsed value cannot repeat keys
      ASSERT_TRUE(from_value);
      EXPECT_TRUE(*from_value == *result);
    }
  }
}

TEST(BoardRecords, MaterialOwnFields) {
  // A null pageId reads the same as an absent one.
  const auto plain = read_everywhere<Material>(material(kLive + R"(,"pageId":null)"));
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_FALSE(plain->page_id || plain->playback || plain->label || plain->minimized);
  EXPECT_EQ(plain->placement.z_index, 5);

  struct Row {
    const char* members;
    bool reads;
  };
  // minimized is a string, so "12" reads and true does not. A null playback counts as absent, but
  // an empty object is a playback with its fields missing. positionMs must be a whole number of
  // zero or more, written without a decimal point: 1500 reads, 1500.0 and -1 do not.
  const Row rows[] = {
      {R"(,"minimized":"12")", true},
      {R"(,"minimized":true)", false},
      {R"(,"playback":null)", true},
      {R"(,"playback":{})", false},
      {R"(,"playback":{"playing":true,"positionMs":1500,"anchorAt":"t","durationMs":9})", true},
      {R"(,"playback":{"playing":true,"positionMs":1500.0,"anchorAt":"t","durationMs":9})", false},
      {R"(,"playback":{"playing":true,"positionMs":-1,"anchorAt":"t","durationMs":9})", false},
      {R"(,"playback":[false,0,"t",0])", true},
      {R"(,"label":"图")", true},
      {R"(,"label":"a","label":"a")", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.members);
    EXPECT_EQ(read_everywhere<Material>(material(kLive + row.members)).has_value(), row.reads);
  }

  const auto no_revision = read_everywhere<Material>(
      std::string(R"({"id":)") + q(kA) +
      R"(,"placement":{"x":1,"y":2,"width":3,"height":4,"zIndex":5})" + kLive + "}");
  EXPECT_EQ(no_revision.error().message, "missing field `sceneRevision`");
  // Both id and placement are missing here, and the error names id.
  const auto nothing =
      read_everywhere<Material>(std::string(R"({"sceneRevision":"1")") + kLive + "}");
  EXPECT_EQ(nothing.error().message, "missing field `id`");
  // A material has no array form, so this is a wrong type and not a wrong length.
  EXPECT_EQ(read_everywhere<Material>("[]").error().failure, Failure::invalid_type);
}

TEST(BoardRecords, PlacementForms) {
  struct Row {
    const char* text;
    bool reads;
  };
  // zIndex is a signed 32-bit integer: 2147483647 and -2147483648 read, one more than the maximum
  // does not, and neither does 1.0. The array form needs exactly five elements.
  const Row rows[] = {
      {R"({"x":3,"y":0,"width":0,"height":0,"zIndex":2147483647})", true},
      {R"({"x":0,"y":0,"width":0,"height":0,"zIndex":-2147483648})", true},
      {R"({"x":0,"y":0,"width":0,"height":0,"zIndex":2147483648})", false},
      {R"({"x":0,"y":0,"width":0,"height":0,"zIndex":1.0})", false},
      {"[10, 20, 300, 200, 1]", true},
      {"[10, 20, 300, 200]", false},
      {"[10, 20, 300, 200, 1, 0]", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(read_everywhere<Placement>(row.text).has_value(), row.reads);
  }
  const auto array = read_everywhere<Placement>("[10, 20, 300, 200, 1]").value();
  // The leading empty braces fill the slot ahead of x, so 10 is x and 1 is the z index.
  EXPECT_TRUE(array == (Placement{{}, 10, 20, 300, 200, 1}));
  EXPECT_EQ(read_everywhere<Placement>(R"({"x":3,"y":0,"width":0,"height":0,"zIndex":0})")->x,
            3.0f);
}

TEST(BoardRecords, SnapshotListsAreAllOrNothing) {
  const std::string good = material(kLive);
  struct Row {
    std::string text;
    bool reads;
  };
  // One bad element sinks the whole snapshot: the fifth row pairs a good material with one that
  // has no source, and nothing is kept. Both lists must be present and may not be null, though
  // they may be empty. The unknown key sequence is ignored.
  const Row rows[] = {
      {R"({"revision":"1","materials":[)" + good + R"(],"liveVideos":[],"sequence":"9"})", true},
      {R"({"revision":"1","materials":[]})", false},
      {R"({"revision":"1","materials":null,"liveVideos":[]})", false},
      {R"({"revision":"1","materials":[[]],"liveVideos":[]})", false},
      {R"({"revision":"1","materials":[)" + good + "," + material("") + R"(],"liveVideos":[]})",
       false},
      {R"(["1",[],[)" + good + "]]", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(read_everywhere<Snapshot>(row.text).has_value(), row.reads);
  }
  const auto value = Snapshot::from_value(Json::parse(rows[0].text));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->materials.size(), 1u);
}

TEST(InkRecords, HeadPresenceAndKinds) {
  // The object is left open on purpose. Each case appends its own members, color among them, and
  // the closing brace.
  const std::string required = std::string(R"({"id":)") + q(kA) + R"(,"authorParticipantId":)" +
                               q(kB) +
                               R"(,"placement":[0,0,10,10,1],"size":{"x":10,"y":20},"width":2,)"
                               R"("revision":"5")";
  // This is the largest unsigned 32-bit value. One more is refused below, as are -1 and 1.0.
  const auto head = read_everywhere<ink::Head>(required + R"(,"color":4294967295})");
  ASSERT_TRUE(head) << head.error().text();
  EXPECT_EQ(head->color, 4294967295u);
  EXPECT_EQ(head->width, 2.0f);
  EXPECT_FALSE(head->parent_id || head->page_id || head->base_size || head->source_id);
  const auto nulls =
      read_everywhere<ink::Head>(required + R"(,"color":1,"parentId":null,"baseSize":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->parent_id || nulls->base_size);

  const char* refused[] = {R"(,"color":4294967296})", R"(,"color":-1})", R"(,"color":1.0})",
                           R"(,"color":1,"width":"2"})", R"(,"color":1,"size":{"x":10}})"};
  for (const auto* tail : refused) {
    SCOPED_TRACE(tail);
    EXPECT_FALSE(read_everywhere<ink::Head>(required + tail));
  }
  // Size may be given as an array, so the numeric revision is what fails: it must be a string.
  const auto number_revision = read_everywhere<ink::Head>(
      std::string(R"({"id":)") + q(kA) + R"(,"authorParticipantId":)" + q(kB) +
      R"(,"placement":[0,0,10,10,1],"size":[10,20],"width":2,"color":1,"revision":5})");
  EXPECT_EQ(number_revision.error().failure, Failure::invalid_type);
  // Several required fields are missing, and the error names id.
  EXPECT_EQ(read_everywhere<ink::Head>(R"({"placement":[0,0,1,1,0]})").error().message,
            "missing field `id`");

  // Seven values and four nulls make eleven elements, and the bracket is left open for the cases
  // below. An array needs all eleven: a twelfth is refused, and so is the text with its last null
  // cut off, although an object may leave those four fields out.
  const std::string array = std::string("[") + q(kA) + "," + q(kB) +
                            R"(,[0,0,10,10,1],[10,20],2,1,"5",null,null,null,null)";
  EXPECT_TRUE(read_everywhere<ink::Head>(array + "]"));
  EXPECT_FALSE(read_everywhere<ink::Head>(array + ",null]"));
  EXPECT_FALSE(read_everywhere<ink::Head>(array.substr(0, array.rfind(",null")) + "]"));
}

TEST(InkRecords, PointForms) {
  const auto extra = ink::Point::from_value(Json::parse(R"({"x":1,"y":2,"z":3})"));
  ASSERT_TRUE(extra);
  EXPECT_TRUE(*extra == (ink::Point{{}, 1, 2}));
  // Elements of one list may mix the array and object forms. The last has one number instead of
  // two, and its error becomes the error of the whole list.
  const auto list = wire::from_slice<std::vector<ink::Point>>(R"([[1,2],{"x":3,"y":4},[1]])");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().failure, Failure::invalid_length);
  EXPECT_EQ(read_everywhere<ink::Point>(R"({"y":1})").error().message, "missing field `x`");
}

}  // namespace
}  // namespace model::board
