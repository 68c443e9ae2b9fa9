/*
 * Checks reading of lesson preparation records in two forms: the editable one, whose items point
 * to a tagged source, and the snapshot, whose items carry fixed ids instead. Both use the same
 * stages, and both give an item without a stage the value teach. The tests work up from a stage,
 * through a source, to an item and then a whole snapshot. Most cases are table rows of raw JSON
 * run through read_everywhere, with exact messages checked where the wording matters. A recurring
 * theme is that object and array forms treat left-out values differently.
 */
#include "core/model/preparation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/model/preparation_snapshot.hpp"
#include "read_everywhere.hpp"

namespace model::preparation {
namespace {

using model::testing::read_everywhere;
using wire::Failure;

TEST(PreparationRecords, StageKindsAndMinutes) {
  const auto stage = read_everywhere<Stage>(R"({"kind":"review","minutes":10})");
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->kind, LessonStage::review);
  EXPECT_FALSE(stage->goal);
  // A null goal and an absent one must give equal stages, so both mean that no goal was set.
  EXPECT_TRUE(*read_everywhere<Stage>(R"({"kind":"review","minutes":10,"goal":null})") == *stage);
  struct Row {
    const char* text;
    bool reads;
  };
  // Minutes must be a whole number that fits in 32 unsigned bits: 4294967295 reads and 4294967296
  // does not. The kind may be a plain word or an object with that one word as key and null as
  // value; an empty object, a second key or another value is refused. In array form the goal's
  // place must be filled, if only with null, although the object may omit it.
  const Row rows[] = {
      {R"({"kind":"teach","minutes":4294967295})", true},
      {R"({"kind":"teach","minutes":4294967296})", false},
      {R"({"kind":"teach","minutes":-1})", false},
      {R"({"kind":"teach","minutes":10.5})", false},
      {R"({"kind":"teach","minutes":"10"})", false},
      {R"({"kind":"Teach","minutes":1})", false},
      {R"({"kind":"lunch","minutes":1})", false},
      {R"({"kind":{"teach":null},"minutes":1})", true},
      {R"({"kind":{"teach":1},"minutes":1})", false},
      {R"({"kind":{"teach":null,"review":null},"minutes":1})", false},
      {R"({"kind":{},"minutes":1})", false},
      {R"(["wrapup",5,null])", true},
      {R"(["wrapup",5])", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(read_everywhere<Stage>(row.text).has_value(), row.reads);
  }
  const auto unknown = read_everywhere<Stage>(R"({"kind":"Teach","minutes":1})");
  EXPECT_EQ(unknown.error().failure, Failure::unknown_variant);
  // The message lists the allowed words but does not repeat the one that was sent.
  EXPECT_EQ(unknown.error().message,
            "unknown variant, expected one of `warmup`, `review`, `teach`, `wrapup`");
}

// The tag may stand anywhere, must be there once, must be a known word.
TEST(PreparationRecords, TaggedSourceVariants) {
  struct Row {
    const char* text;
    int variant;  // 0 upload, 1 asset version, -1 refused
    // Matters just for refused rows. Accepted rows leave it at the default, which is not compared.
    Failure failure = Failure::syntax;
  };
  // Keys that belong to the other variant are skipped, as manifestId is on an upload, but a
  // repeated key is refused. In array form the tag comes first: with no elements the tag itself is
  // missing, whereas ["upload","a"] has its tag and fails on length.
  const Row rows[] = {
      {R"({"kind":"upload","assetId":"a","uploadId":"u"})", 0},
      {R"({"assetId":"a","uploadId":"u","kind":"upload"})", 0},
      {R"({"assetId":"a","kind":"upload","uploadId":"u","manifestId":"m"})", 0},
      {R"({"kind":"asset_version","assetId":"a","assetVersionId":"v","manifestId":"m"})", 1},
      {R"({"assetId":"a","uploadId":"u"})", -1, Failure::missing_field},
      {R"({"kind":"upload","kind":"upload","assetId":"a","uploadId":"u"})", -1,
       Failure::duplicate_field},
      {R"({"kind":"Upload","assetId":"a","uploadId":"u"})", -1, Failure::unknown_variant},
      {R"({"kind":5,"assetId":"a","uploadId":"u"})", -1, Failure::invalid_type},
      {R"({"kind":"asset_version","assetId":"a","assetVersionId":"v"})", -1,
       Failure::missing_field},
      {R"({"kind":"upload","assetId":"a","assetId":"b","uploadId":"u"})", -1,
       Failure::duplicate_field},
      {R"({"kind":"upload","assetId":"a","uploadId":7})", -1, Failure::invalid_type},
      {R"(["upload","a","u"])", 0},
      {R"(["asset_version","a","v","m"])", 1},
      {R"(["upload","a"])", -1, Failure::invalid_length},
      {R"(["upload","a","u","x"])", -1, Failure::invalid_length},
      {R"([])", -1, Failure::missing_field},
      {R"("upload")", -1, Failure::invalid_type},
      {R"(null)", -1, Failure::invalid_type},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto result = read_everywhere<Source>(row.text);
    if (row.variant < 0) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().failure, row.failure) << result.error().text();
    } else {
      ASSERT_TRUE(result) << result.error().text();
      // Compares the position of the alternative inside the variant, so reordering the
      // alternatives in Source would break these rows even if reading still worked.
      EXPECT_EQ(static_cast<int>(result->value.index()), row.variant);
    }
  }
  // The tag stands between the two ids, and these come in reverse order. Comparing with a
  // hand-built Upload shows that each text still reaches its own field.
  const auto upload = read_everywhere<Source>(R"({"uploadId":"u","kind":"upload","assetId":"a"})");
  EXPECT_TRUE(*upload == (Source{{}, Source::Upload{"a", "u"}}));
}

TEST(PreparationRecords, ItemDefaultsAndArrays) {
  const std::string source = R"({"kind":"upload","assetId":"a","uploadId":"u"})";
  const auto item = read_everywhere<Item>(R"({"id":"i","label":"l","source":)" + source + "}");
  ASSERT_TRUE(item) << item.error().text();
  EXPECT_EQ(item->stage, LessonStage::teach);
  // The default covers an absent stage alone; null is refused. The teacher note below is optional
  // instead, so there null simply means none.
  EXPECT_FALSE(
      read_everywhere<Item>(R"({"id":"i","label":"l","stage":null,"source":)" + source + "}"));
  // Also proves that an unknown key is skipped together with its nested contents.
  const auto note = read_everywhere<Item>(R"({"id":"i","label":"l","teacherNote":null,"source":)" +
                                          source + R"(,"extra":{"deep":[1,2]}})");
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->teacher_note);
  EXPECT_FALSE(
      read_everywhere<Item>(R"({"id":"i","label":"l","label":"l","source":)" + source + "}"));
  EXPECT_FALSE(read_everywhere<Item>(R"({"id":"i","label":"l","startPositionMs":-1,"source":)" +
                                     source + "}"));
  // The eight places are filled in order, with null in the two optional ones that stay empty. The
  // last is the start position at 2^64 - 1, the largest unsigned 64-bit value, which a detour
  // through double would round.
  const auto array = read_everywhere<Item>(
      R"(["i","l",["upload","a","u"],"review",null,"s",null,18446744073709551615])");
  ASSERT_TRUE(array) << array.error().text();
  EXPECT_EQ(array->start_position_ms, 18446744073709551615ull);
  EXPECT_EQ(array->section, "s");
  const auto short_array = read_everywhere<Item>(R"(["i","l",["upload","a","u"]])");
  ASSERT_FALSE(short_array);
  // "stage" takes its default where the array ended; the count names the place after it.
  EXPECT_EQ(short_array.error().message, "invalid length 4, expected struct Item with 8 elements");
}

// A fragment without braces or a trailing comma; users add both. The second id is written without
// hyphens to show that this form is read too and comes back hyphenated from to_string.
constexpr const char* kIds = R"("id":"11111111-1111-4111-8111-111111111111",)"
                             R"("assetVersionId":"22222222222242228222222222222222",)"
                             R"("manifestId":"33333333-3333-4333-8333-333333333333")";

TEST(PreparationSnapshotRecords, SnapshotPresence) {
  using preparation_snapshot::Snapshot;
  // Stages may be absent and then read as an empty list, while items is required.
  const auto empty = read_everywhere<Snapshot>(R"({"items": []})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->stages.empty() && empty->items.empty());
  struct Row {
    std::string text;
    bool reads;
  };
  // One bad element refuses the whole snapshot, unlike a menu list, where the caller drops entries
  // singly: the string "second" spoils the items, and too many minutes spoil the stages. Null is
  // not accepted for stages even though the key may be absent. As an array, both places are
  // needed.
  const Row rows[] = {
      {R"({"stages":null,"items":[]})", false},
      {R"({"stages":[]})", false},
      {R"({"items":{}})", false},
      {std::string(R"({"items":[{)") + kIds + R"(,"label":"x"},"second"]})", false},
      {R"({"stages":[{"kind":"teach","minutes":4294967296}],"items":[]})", false},
      {R"({"stages":[{"kind":"teach","minutes":5,"goal":null}],"items":[]})", true},
      {R"([[],[]])", true},
      {R"([[]])", false},
      {R"([])", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(read_everywhere<Snapshot>(row.text).has_value(), row.reads);
  }
  // The same gap is reported in two ways: by key name for an object, by element count for an
  // array.
  EXPECT_EQ(read_everywhere<Snapshot>(R"({"stages":[]})").error().message, "missing field `items`");
  EXPECT_EQ(read_everywhere<Snapshot>("[[]]").error().message,
            "invalid length 1, expected struct Snapshot with 2 elements");
}

TEST(PreparationSnapshotRecords, ItemIdsStagesAndSkippedKeys) {
  using preparation_snapshot::Item;
  const auto item = read_everywhere<Item>(std::string("{") + kIds + R"(,"label":"词卡"})");
  ASSERT_TRUE(item) << item.error().text();
  EXPECT_EQ(item->stage, LessonStage::teach);
  EXPECT_EQ(item->asset_version_id.to_string(), "22222222-2222-4222-8222-222222222222");
  struct Row {
    std::string members;
    bool reads;
  };
  // The keys source, teacherNote and startPositionMs mean something to the editable item but are
  // unknown here, so values of the wrong type under them do no harm. Keys the snapshot item does
  // know stay strict: a null or miswritten stage and a repeated label are refused.
  const Row rows[] = {
      {R"(,"label":"x","stage":"wrapup")", true},
      {R"(,"label":"x","stage":null)", false},
      {R"(,"label":"x","stage":"Teach")", false},
      {R"(,"label":"x","source":{"kind":"?"},"teacherNote":5,"startPositionMs":"x")", true},
      {R"(,"label":"x","label":"x")", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.members);
    EXPECT_EQ(read_everywhere<Item>("{" + std::string(kIds) + row.members + "}").has_value(),
              row.reads);
  }
  // A manifest id must be present and well formed. The first text has one that is not an id, the
  // second has none.
  EXPECT_FALSE(read_everywhere<Item>(
      R"({"id":"11111111-1111-4111-8111-111111111111","assetVersionId":"22222222222242228222222222222222","manifestId":"short","label":"x"})"));
  EXPECT_FALSE(read_everywhere<Item>(
      R"({"id":"11111111-1111-4111-8111-111111111111","assetVersionId":"22222222222242228222222222222222","label":"x"})"));
  // Stage is the last place, so an array of four may end before it and take the default. With
  // three elements the required label is missing, and the read fails.
  const auto four = read_everywhere<Item>(
      R"(["11111111-1111-4111-8111-111111111111","22222222222242228222222222222222","33333333-3333-4333-8333-333333333333","x"])");
  ASSERT_TRUE(four);
  EXPECT_EQ(four->stage, LessonStage::teach);
  EXPECT_FALSE(read_everywhere<Item>(
      R"(["11111111-1111-4111-8111-111111111111","22222222222242228222222222222222","33333333-3333-4333-8333-333333333333"])"));
}

}  // namespace
}  // namespace model::preparation
