/*
 * Pins down which JSON forms the Asset and Upload records accept. Each case is read with
 * read_everywhere and judged by success, by the fields or by the error message. Both records can
 * be written as an object or as an array, and the two forms differ in which trailing fields may be
 * left out.
 */
#include "core/model/assets.hpp"

#include <gtest/gtest.h>

#include "read_everywhere.hpp"

namespace model::assets {
namespace {

using model::testing::read_everywhere;

TEST(AssetRecords, AssetPresenceAndForms) {
  const auto minimal = read_everywhere<Asset>(R"({"id":"a","name":"n","kind":"pdf"})");
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->current_version_id);
  EXPECT_EQ(minimal->created_at, "");
  EXPECT_EQ(minimal->revision, "");
  // For currentVersionId null means the same as leaving the key out. createdAt differs: it may be
  // absent, which gives "", but null is refused.
  const auto with_null =
      read_everywhere<Asset>(R"({"id":"a","name":"n","kind":"pdf","currentVersionId":null})");
  ASSERT_TRUE(with_null);
  EXPECT_TRUE(*with_null == *minimal);

  struct Row {
    const char* text;
    bool reads;
  };
  // Ids, kinds and revisions are taken as any string, while unknown keys are ignored and repeated
  // known keys refused. In the array form the fourth element must be there, even as null, and only
  // the last two may be left out: four elements read, three and seven do not.
  const Row rows[] = {
      {R"({"id":"a","name":"n","kind":"pdf","createdAt":null})", false},
      {R"({"id":"a","name":"n","kind":"pdf","revision":"+007"})", true},
      {R"({"id":"a","name":"n","kind":"pdf","revision":""})", true},
      {R"({"id":"a","name":"n","kind":"pdf","revision":7})", false},
      {R"({"id":"not a uuid","name":"n","kind":"pdf","courseId":"c","x":[1,{}]})", true},
      {R"({"id":"a","name":"n","name":"n","kind":"pdf"})", false},
      {R"({"id":"a","name":"n"})", false},
      {R"({"id":"a","name":"n","kind":"hologram"})", true},
      {R"(["a","n","pdf",null])", true},
      {R"(["a","n","pdf"])", false},
      {R"(["a","n","pdf",null,"t","r","x"])", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(read_everywhere<Asset>(row.text).has_value(), row.reads);
  }
  EXPECT_EQ(read_everywhere<Asset>(R"(["a","n","pdf"])").error().message,
            "invalid length 3, expected struct Asset with 6 elements");
  EXPECT_EQ(
      read_everywhere<Asset>(R"({"id":"a","name":"n","kind":"pdf","revision":"+007"})")->revision,
      "+007");
}

TEST(AssetRecords, UploadPresenceAndForms) {
  const auto plain = read_everywhere<Upload>(R"({"id":"u","state":"uploading","revision":"3"})");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->failure_code || plain->failure_message);
  const auto nulls = read_everywhere<Upload>(
      R"({"id":"u","state":"uploading","revision":"3","failureCode":null,"failureMessage":null})");
  ASSERT_TRUE(nulls);
  EXPECT_TRUE(*nulls == *plain);
  EXPECT_FALSE(read_everywhere<Upload>(R"({"id":"u","state":"uploading"})"));
  // The state is not checked against a list of known values, so an unfamiliar one still reads.
  EXPECT_TRUE(read_everywhere<Upload>(R"({"id":"u","state":"sealed?","revision":"3"})"));
  // Four elements are enough, since only the last, failure_message, may be missing. With three the
  // failure code is missing too, which an object allows but an array does not.
  const auto array = read_everywhere<Upload>(R"(["u","failed","3","TOO_BIG"])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->failure_code, "TOO_BIG");
  EXPECT_FALSE(array->failure_message);
  const auto short_array = read_everywhere<Upload>(R"(["u","failed","3"])");
  ASSERT_FALSE(short_array);
  EXPECT_EQ(short_array.error().message,
            "invalid length 3, expected struct Upload with 5 elements");
}

}  // namespace
}  // namespace model::assets
