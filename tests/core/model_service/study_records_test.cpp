// The study, homework, profile and preparation records where they depart from the shared rules:
// reported array lengths, null against absence, value ranges, and failures deep in a profile
// that fail the whole answer at the same position through every reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "../model/read_everywhere.hpp"
#include "core/model/service/homework.hpp"
#include "core/model/service/preparation.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"

namespace model::service {
namespace {

using model::testing::read_everywhere;
using model::testing::read_split_everywhere;

// Folds success and failure into one string, so a single EXPECT_EQ covers both: a text that reads
// where a refusal was expected shows up as "read" against the expected message.
template <class T>
std::string error_message(const std::string& text) {
  const auto result = read_everywhere<T>(text);
  if (result) return "read";
  return result.error().message;
}

// The length in a message is the zero-based position of the first value that cannot be left off,
// not the number of values present. Positions that have a default are passed over on the way, so
// the reported number can be larger than the array.
TEST(StudyRecordLengths, ShortArraysReportThePlaceOfTheFirstRequiredValue) {
  // One value is present, yet 2 is reported: position 1 takes its default and position 2 is the
  // first that must be there.
  EXPECT_EQ(error_message<Homework>(R"(["h1"])"),
            "invalid length 2, expected struct Homework with 15 elements");
  // Nine values fill positions 0 to 8. Position 9 has a default, so the failure falls on position
  // 10.
  const std::string nine = R"(["h1","c1","l1","read","t","",["山"],null,0)";
  EXPECT_EQ(error_message<Homework>(nine + "]"),
            "invalid length 10, expected struct Homework with 15 elements");
  // Thirteen values end at position 12; 13 may be left off and 14 may not. Adding one null
  // therefore leaves the message unchanged, and only the second null completes the record.
  const std::string thirteen = nine + R"(,["u1","王"],"open",null,null)";
  EXPECT_EQ(error_message<Homework>(thirteen + "]"),
            "invalid length 14, expected struct Homework with 15 elements");
  EXPECT_EQ(error_message<Homework>(thirteen + ",null]"),
            "invalid length 14, expected struct Homework with 15 elements");
  EXPECT_EQ(error_message<Homework>(thirteen + ",null,null]"), "read");
  EXPECT_EQ(error_message<HeldClass>(R"(["l1"])"),
            "invalid length 2, expected struct HeldClass with 8 elements");
  // Position 5 accepts null but not absence: in an array, an optional value without a default
  // still has to hold its place.
  EXPECT_EQ(error_message<HeldClass>(R"(["l1","c1","t","s",1])"),
            "invalid length 5, expected struct HeldClass with 8 elements");
  // Three values and two values give the same message, because positions 2 and 3 both have
  // defaults and position 4 is the first without one.
  EXPECT_EQ(error_message<Review>("[1,null,[]]"),
            "invalid length 4, expected struct Review with 6 elements");
  EXPECT_EQ(error_message<Review>("[1,null]"),
            "invalid length 4, expected struct Review with 6 elements");
  // The message names the record Mark although the C++ type is ReviewMark, so the expected text
  // cannot be derived from the type's name.
  EXPECT_EQ(error_message<ReviewMark>(R"(["山"])"),
            "invalid length 1, expected struct Mark with 2 elements");
  EXPECT_EQ(error_message<WorkReview>("[3]"),
            "invalid length 1, expected struct WorkReview with 4 elements");
  // A record with a single field is worded "1 element", without the plural.
  EXPECT_EQ(error_message<Example>("[]"),
            "invalid length 0, expected struct Example with 1 element");
  EXPECT_EQ(error_message<Recording>(R"(["r",1,2])"),
            "invalid length 3, expected struct Recording with 4 elements");
  EXPECT_EQ(error_message<Summary>(R"(["p","t","r"])"),
            "invalid length 3, expected struct Summary with 5 elements");
  // The same three values as for Summary above, but reported as 4: Preparation has a default at
  // position 3 and Summary does not.
  EXPECT_EQ(error_message<Preparation>(R"(["p","t","r"])"),
            "invalid length 4, expected struct Preparation with 5 elements");
  EXPECT_FALSE(read_everywhere<Reviewer>(R"(["a","b"])"));

  // Five values fill positions 0 to 4. Position 5 needs at least a null, while position 6 may be
  // left off, so one more null is enough to read the profile with both file and literacy empty.
  const std::string profile5 = R"([["u9","小明"],[],[],[],7)";
  EXPECT_EQ(error_message<Profile>(profile5 + "]"),
            "invalid length 5, expected struct Profile with 7 elements");
  const auto six = read_everywhere<Profile>(profile5 + ",null]");
  ASSERT_TRUE(six) << six.error().text();
  EXPECT_FALSE(six->file);
  EXPECT_FALSE(six->literacy);
}

TEST(StudyRecordLengths, WorkReviewAndDefaultsAtTheArrayEnd) {
  // [3] alone is refused at position 1 in the test above. With a null there, the reviewer and the
  // time at the end take their defaults.
  const auto review = read_everywhere<WorkReview>("[3,null]");
  ASSERT_TRUE(review) << review.error().text();
  EXPECT_EQ(review->stars, 3);
  EXPECT_FALSE(review->comment);
  EXPECT_FALSE(review->reviewer.display_name);
  EXPECT_EQ(review->reviewed_at, 0);
  const auto book = read_everywhere<Book>(R"(["轻松学中文"])");
  ASSERT_TRUE(book);
  // Compares the whole record, so a field after the title that reads as anything but its C++
  // default fails here too.
  EXPECT_EQ(*book, [] {
    Book b;
    b.title = "轻松学中文";
    return b;
  }());
  // Each field of these four records has a default, so the empty object and the empty array both
  // give the default-constructed value.
  for (const char* empty : {"{}", "[]"}) {
    EXPECT_EQ(*read_everywhere<StudentFile>(empty), StudentFile{}) << empty;
    EXPECT_EQ(*read_everywhere<Reviewer>(empty), Reviewer{}) << empty;
    EXPECT_EQ(*read_everywhere<Plan>(empty), Plan{}) << empty;
    EXPECT_EQ(*read_everywhere<Package>(empty), Package{}) << empty;
  }
}

TEST(StudyRecordNulls, NullIsNoneOnlyWhereTheFieldIsOptional) {
  // A field with a default may be left out, but that does not make it nullable: status can be
  // absent, yet an explicit null is refused.
  EXPECT_FALSE(read_everywhere<StudentFile>(R"({"status":null})"));
  const auto file = read_everywhere<StudentFile>(R"({"englishName":null,"status":"新词"})");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->english_name);
  EXPECT_EQ(file->status, "新词");
  EXPECT_FALSE(read_everywhere<Package>(R"({"left":null})"));
  EXPECT_EQ(read_everywhere<Package>(R"({"left":3})")->left, 3u);
  EXPECT_FALSE(read_everywhere<HeldClass>(
      R"({"lessonId":"l","courseId":null,"title":"t","sessionId":"s","startedAt":1,)"
      R"("attended":true,"recordings":[]})"));
  // The five fields an object needs here. The closing brace is left off so that the cases below
  // can append one more field.
  const std::string homework = R"({"id":"h","kind":"read","title":"t","chars":[],"status":"open")";
  const auto plain = read_everywhere<Homework>(homework + "}");
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(plain->created_by, Person{});
  EXPECT_EQ(plain->created_at, 0);
  // For the optional fields, null and absence must give the same record, hence the comparison with
  // the record read without them.
  const auto nulled = read_everywhere<Homework>(
      homework + R"(,"dueAt":null,"latest":null,"example":null,"package":null,"work":null})");
  ASSERT_TRUE(nulled);
  EXPECT_EQ(*nulled, *plain);
  // instructions and createdBy were absent from the plain text and took their defaults; null is
  // not a way to ask for that default.
  EXPECT_FALSE(read_everywhere<Homework>(homework + R"(,"instructions":null})"));
  EXPECT_FALSE(read_everywhere<Homework>(homework + R"(,"createdBy":null})"));
  EXPECT_FALSE(read_everywhere<Review>(R"({"stars":1,"notes":[],"marks":[],"reviewer":null})"));
  // hanzi falls back to an empty string when it is left out, while correct has no default and is
  // reported by name.
  EXPECT_EQ(*read_everywhere<ReviewMark>(R"({"correct":true})"), (ReviewMark{{}, "", true}));
  EXPECT_EQ(error_message<ReviewMark>(R"({"hanzi":"山"})"), "missing field `correct`");
}

TEST(StudyRecordValues, RangesAndForms) {
  struct Case {
    const char* text;
    bool reads;
  };
  // The stars go in as a raw JSON token, so a case can supply a decimal or a quoted text as well
  // as an integer.
  const auto review = [](const std::string& stars) {
    return R"({"stars":)" + stars + R"(,"notes":[],"marks":[]})";
  };
  // Stars fit in 8 unsigned bits: 255 reads and 256 fails. A decimal form is refused even when its
  // value is whole, as 3.0 shows. The object and array forms are held to the same limits.
  for (const auto& [stars, reads] : {Case{"255", true}, Case{"256", false}, Case{"-1", false},
                                     Case{"3.0", false}, Case{"\"3\"", false}}) {
    EXPECT_EQ(bool(read_everywhere<Review>(review(stars))), reads) << stars;
    EXPECT_EQ(bool(read_everywhere<WorkReview>(std::string("[") + stars + ",null]")), reads)
        << stars;
  }
  // These counts have 32 unsigned bits: 4294967295 is the largest that reads. For HomeworkCounts
  // the number under test stands at position 4, behind four zeros.
  for (const auto& [count, reads] : {Case{"4294967295", true}, Case{"4294967296", false}}) {
    EXPECT_EQ(bool(read_everywhere<Work>(std::string(R"({"answered":)") + count + "}")), reads);
    EXPECT_EQ(bool(read_everywhere<Book>(std::string(R"({"lessons":)") + count + "}")), reads);
    EXPECT_EQ(bool(read_everywhere<HomeworkCounts>(std::string("[0,0,0,0,") + count + "]")), reads);
  }
  const auto summary = [](const std::string& count) {
    return R"({"id":"p","title":"t","revision":"7","itemCount":)" + count + "}";
  };
  // itemCount takes the full unsigned 64-bit range. 18446744073709551615 reads and one more is
  // refused instead of wrapping to 0; 1e3 is refused for its form, although it equals 1000.
  for (const auto& [count, reads] :
       {Case{"0", true}, Case{"18446744073709551615", true}, Case{"18446744073709551616", false},
        Case{"-1", false}, Case{"3.5", false}, Case{"1e3", false}}) {
    EXPECT_EQ(bool(read_everywhere<Summary>(summary(count))), reads) << count;
  }
  // Only the number of notes is kept. The elements may be of different kinds, null included, so
  // these four give 4.
  const auto notes =
      read_everywhere<Review>(R"({"stars":1,"notes":[1,"a",null,{"x":[true]}],"marks":[]})");
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->notes, 4u);
  // The elements are free in form but the container is not: a text, a null or an object in place
  // of the array is refused.
  for (const char* bad : {R"("text")", "null", "{}"}) {
    EXPECT_FALSE(
        read_everywhere<Review>(std::string(R"({"stars":1,"marks":[],"notes":)") + bad + "}"))
        << bad;
  }
  // Names of kinds are matched by case: "read" is accepted in the tests above, "Read" is not.
  EXPECT_FALSE(read_everywhere<Homework>(
      R"({"id":"h","kind":"Read","title":"t","chars":[],"status":"open"})"));
  // The revision travels as text. The number 7 is refused rather than converted, and the quoted
  // form is kept as it was written.
  EXPECT_FALSE(read_everywhere<Preparation>(R"({"id":"p","title":"t","revision":7,"items":[]})"));
  EXPECT_EQ(
      read_everywhere<Preparation>(R"({"id":"p","title":"t","revision":"7","items":[]})")->revision,
      "7");
  // A boolean has to be true or false; 1 is not taken for true.
  EXPECT_FALSE(read_everywhere<LastClass>(R"({"startedAt":1,"attended":1})"));
  EXPECT_FALSE(read_everywhere<NextLesson>(
      R"({"lessonId":"l","title":"t","startsAt":"2026-12-21T10:00:00Z"})"));
}

TEST(StudyRecordValues, DeckSizes) {
  const auto deck = read_everywhere<Deck>(R"({"size":{"width":1920,"height":1080},"title":"x"})");
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->size, (Size{{}, 1920.0f, 1080.0f}));
  EXPECT_EQ(read_everywhere<Deck>(R"({"size":[16,9]})")->size, (Size{{}, 16.0f, 9.0f}));
  // Past the largest float the value is infinite, as the conversion rounds; never undefined.
  const auto huge = read_everywhere<Deck>(R"({"size":[1e39,-1e39]})");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(std::isinf(huge->size.width) && huge->size.width > 0);
  EXPECT_TRUE(std::isinf(huge->size.height) && huge->size.height < 0);
  // The decimal text is a rounded form of the largest float, and has to come back as exactly that
  // value, not as infinity.
  EXPECT_EQ(read_everywhere<Deck>(R"({"size":[3.4028235e38,1]})")->size.width,
            std::numeric_limits<float>::max());
  // Content after the end of the first JSON value fails the read, even when that value is
  // complete.
  EXPECT_FALSE(read_everywhere<Deck>(R"({"size":{"width":4,"height":3}} {})"));
  // Two values fill a size, as [16,9] shows; a third is refused, not ignored.
  EXPECT_FALSE(read_everywhere<Deck>(R"({"size":[16,9,1]})"));
}

TEST(HeldClassMinutes, WholeMinutesAtLeastOneWithoutOverflow) {
  struct Case {
    std::int64_t started;
    std::optional<std::int64_t> ended;
    std::optional<std::int64_t> minutes;
  };
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Times are in milliseconds and minutes are rounded down, with a floor of 1. 31000 - 1000 is
  // half a minute and gives 1; 120999 - 1000 = 119999 still gives 1; 121000 - 1000 = 120000 gives
  // 2. An end before the start also gives 1, and no end gives no value. From kMin to kMax the
  // distance is 2^64 - 1, which a signed subtraction cannot hold, so the expected minutes are
  // worked out from the unsigned maximum.
  const Case cases[] = {
      {1'000, std::nullopt, std::nullopt},
      {1'000, 31'000, 1},
      {1'000, 120'999, 1},
      {1'000, 121'000, 2},
      {5'000, 1'000, 1},
      {kMin, kMax, static_cast<std::int64_t>(std::numeric_limits<std::uint64_t>::max() / 60000)},
      {kMax, kMin, 1},
  };
  for (const auto& c : cases) {
    HeldClass held;
    held.started_at = c.started;
    held.ended_at = c.ended;
    EXPECT_EQ(class_minutes(held), c.minutes) << c.started;
  }
}

// A profile whose every list has content, with one place to break it.
std::string profile_text(const std::string& last_recording, const std::string& status,
                         const std::string& latest) {
  // The arguments are spliced in as raw JSON, so a status has to bring its own quotes. The lessons
  // and recordings mix the array and object forms, which takes a read through both on the way to
  // the broken place.
  return R"({"student":{"userId":"u9","displayName":"小明"},)"
         R"("courses":[{"id":"c1","title":"HSK 1","teachers":[]}],)"
         R"("lessons":[["l1","c1","第一课","s1",1,2,true,[]],)"
         R"({"lessonId":"l2","title":"第二课","sessionId":"s2","startedAt":3,"attended":false,)"
         R"("recordings":[["r1",3,4,null],)" +
         last_recording +
         R"(]}],"homework":[{"id":"h","kind":"read","title":"t","chars":[],"status":"open",)"
         R"("latest":)" +
         latest +
         R"(}],"stars":7,"literacy":{"bankTitle":"常用字","size":1,"tested":1,)"
         R"("counts":[1,0,0,0,0,0],"stableGainedSince":1,"testsSince":0,"medianRightMs":800,)"
         R"("review":[],"chars":[{"z":"好","status":)" +
         status + R"(}]},"file":{}})";
}

TEST(ProfileFailures, ABrokenPartDeepInsideFailsTheWholeAnswerAtOnePosition) {
  const std::string recording = R"({"recordingId":"r2","startedAt":3,"endedAt":4})";
  const std::string latest = R"({"source":"cards","durationMs":1})";
  // The unbroken text has to read first; otherwise the refusals below could come from the template
  // and not from the one part each case changes.
  const auto whole = read_split_everywhere<Profile>(profile_text(recording, "\"stable\"", latest));
  ASSERT_TRUE(whole) << whole.error().text();
  EXPECT_EQ(whole->lessons.at(1).recordings.size(), 2u);
  EXPECT_EQ(whole->literacy->literacy.bank_id, "");

  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {profile_text(R"({"recordingId":"r2","startedAt":3})", "\"stable\"", latest),
       "missing field `endedAt`"},
      {profile_text(recording, "\"Stable\"", latest), "unknown variant, expected one of `stable`"},
      {profile_text(recording, "\"stable\"", R"({"durationMs":1})"), "missing field `source`"},
  };
  for (const auto& c : cases) {
    // read_split_everywhere checks that every reader refuses at the same offset.
    const auto result = read_split_everywhere<Profile>(c.text);
    ASSERT_FALSE(result) << c.message;
    // Searches for a part of the message, since the list of allowed variants goes on after the
    // first one named here.
    EXPECT_NE(result.error().message.find(c.message), std::string::npos)
        << c.message << " in " << result.error().text();
    EXPECT_NE(result.error().offset, wire::ReadError::npos);
  }
}

}  // namespace
}  // namespace model::service
