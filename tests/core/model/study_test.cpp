/*
 * Checks the words, key tables and records used for study data: homework and literacy states,
 * guest entries and literacy summaries. The harder cases are records whose JSON object is flat
 * while the C++ value is nested, so keys of the inner record stand beside those of the outer one.
 * The tests for GuestEntry and LiteracyDetail cover key order, defaults, duplicates and misplaced
 * keys for that layout. read_everywhere does the reading, so each expected refusal is also one on
 * which the slice and stream readers agree.
 */
#include "core/model/study.hpp"

#include "core/model/service/homework.hpp"
#include "core/model/service/preparation.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"

#include <gtest/gtest.h>

#include <string>

#include "read_everywhere.hpp"

namespace model::study {
namespace {

using model::testing::read_everywhere;
using wire::Failure;

TEST(StudyRecords, EnumerationWords) {
  EXPECT_EQ(read_everywhere<HomeworkKind>(R"("interactive")").value(), HomeworkKind::interactive);
  // A word may also come as an object with that word as its single key and null as the value.
  EXPECT_EQ(read_everywhere<HomeworkKind>(R"({"write":null})").value(), HomeworkKind::write);
  EXPECT_EQ(read_everywhere<HomeworkKind>(R"("Read")").error().failure, Failure::unknown_variant);
  EXPECT_EQ(read_everywhere<HomeworkStatus>(R"("returned")").value(), HomeworkStatus::returned);
  EXPECT_FALSE(read_everywhere<HomeworkStatus>(R"("closed")"));
  EXPECT_EQ(read_everywhere<LiteracyStatus>(R"("untested")").value(), LiteracyStatus::untested);
  EXPECT_EQ(read_everywhere<LiteracyStatus>("null").error().failure, Failure::invalid_type);
  // The enumerator has a trailing underscore because new is a C++ keyword; the text form must not
  // show it.
  EXPECT_EQ(word(LiteracyStatus::new_), "new");
}

TEST(StudyRecords, KeyTablesMatchExactly) {
  using namespace model::service;
  // The result is the zero-based place of the key in its table: Lesson has eight fields ending in
  // version, which gives 7 below. Inserting or moving a field shifts these numbers. Matching is
  // case-sensitive, and an unknown key gives nullopt.
  EXPECT_EQ(RosterStudent::field_from_str("stars"), 6u);
  EXPECT_EQ(RosterStudent::field_from_str("Stars"), std::nullopt);
  EXPECT_EQ(Homework::field_from_str("work"), 14u);
  EXPECT_EQ(StudentFile::schema().fields.size(), 13u);
  EXPECT_EQ(Book::field_from_str("note"), 5u);
  EXPECT_EQ(Book::field_from_str("Note"), std::nullopt);
  EXPECT_EQ(Review::field_from_str("marks"), 5u);
  EXPECT_EQ(Summary::field_from_str("updatedAt"), 4u);
  EXPECT_EQ(Preparation::field_from_str("items"), 4u);
  EXPECT_EQ(kLesson.field_from_str("version"), 7u);
}

TEST(StudyRecords, Counts) {
  // Unknown keys are skipped whatever they hold, here an empty array under "extra".
  EXPECT_TRUE(read_everywhere<Counts>(
      R"({"stable":1,"new":2,"due":3,"failed":4,"lost":5,"untested":6,"extra":[]})"));
  EXPECT_EQ(read_everywhere<Counts>(R"({"stable":1,"new":2,"due":3,"failed":4,"untested":6})")
                .error()
                .message,
            "missing field `lost`");
  EXPECT_FALSE(
      read_everywhere<Counts>(R"({"stable":1,"new":-1,"due":3,"failed":4,"lost":5,"untested":6})"));
  // 4294967296 is 2^32, one more than an unsigned 32-bit count can hold.
  EXPECT_FALSE(read_everywhere<Counts>(
      R"({"stable":1,"new":4294967296,"due":3,"failed":4,"lost":5,"untested":6})"));
  EXPECT_TRUE(read_everywhere<Counts>("[1,2,3,4,5,6]"));
  // No count has a default, so five elements are too few even in array form.
  EXPECT_FALSE(read_everywhere<Counts>("[1,2,3,4,5]"));
}

// A complete Lesson object with its eight members. The empty time zone is deliberate: the key must
// be there, but its text may be empty. The version is a string although it looks like a number.
constexpr const char* kLesson8 =
    R"({"id":"l","courseId":"c","title":"t","startsAt":"s","endsAt":"e","timeZone":"",)"
    R"("status":"planned","version":"3"})";

TEST(StudyRecords, GuestEntryReadsEmbeddedEntryInAnyOrder) {
  const std::string lesson = kLesson8;
  // The keys tenantId, role and lesson sit beside the token in the JSON, yet they land in the
  // nested entry member. The unknown "other" must belong to neither part and be skipped.
  const auto entry = read_everywhere<GuestEntry>(
      R"({"accessToken":"tok","expiresAt":"x","tenantId":"t","role":"guest","lesson":)" + lesson +
      R"(,"other":{"a":[1]}})");
  ASSERT_TRUE(entry) << entry.error().text();
  EXPECT_EQ(entry->entry.tenant_id, "t");
  EXPECT_EQ(entry->entry.lesson.version, "3");
  EXPECT_EQ(entry->entry.lesson.time_zone, "");
  // Inner and outer keys are interleaved here, so the reader cannot rely on the inner ones
  // standing together or coming last.
  const auto reordered = read_everywhere<GuestEntry>(
      R"({"lesson":)" + lesson +
      R"(,"role":"guest","accessToken":"tok","tenantId":"t","expiresAt":"x"})");
  ASSERT_TRUE(reordered);
  EXPECT_TRUE(*reordered == *entry);

  struct Row {
    std::string text;
    Failure failure;
    const char* message;
  };
  // Each row breaks one rule, and a missing or repeated key is named whether it belongs to the
  // outer or the inner record. A repeated token is reported before the missing keys, since it is
  // met while reading and absence is known just at the end. The last row shows that a guest entry
  // has no array form.
  const Row rows[] = {
      {R"({"accessToken":"tok","expiresAt":"x","role":"guest","lesson":)" + lesson + "}",
       Failure::missing_field, "missing field `tenantId`"},
      {R"({"accessToken":"tok","expiresAt":"x","tenantId":"t","tenantId":"t","role":"g","lesson":)" +
           lesson + "}",
       Failure::duplicate_field, "duplicate field `tenantId`"},
      {R"({"accessToken":"tok","accessToken":"tok","expiresAt":"x"})", Failure::duplicate_field,
       "duplicate field `accessToken`"},
      {R"({"expiresAt":"x","tenantId":"t","role":"g","lesson":)" + lesson + "}",
       Failure::missing_field, "missing field `accessToken`"},
      {R"({"accessToken":"tok","expiresAt":"x","tenantId":"t","role":"g","lesson":["l","c","t","s","e","z","p"]})",
       Failure::invalid_length, "struct Lesson with 8 elements"},
      {R"({"accessToken":"tok","expiresAt":"x","tenantId":"t","role":"g","lesson":{"id":"l","courseId":"c","title":"t","startsAt":"s","endsAt":"e","timeZone":"z","status":"p","version":3}})",
       Failure::invalid_type, "expected a string"},
      {R"(["tok","x"])", Failure::invalid_type, "expected struct GuestEntry"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto result = read_everywhere<GuestEntry>(row.text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().failure, row.failure) << result.error().text();
    // The expected message is searched for as a part, so rows may give a fragment and leave out
    // the surrounding wording.
    EXPECT_NE(result.error().message.find(row.message), std::string::npos) << result.error().text();
    // Errors may end up in logs, so their text must not quote the access token. The pattern
    // includes the closing quote, as the value "tok" has in the input.
    EXPECT_EQ(result.error().text().find("tok\""), std::string::npos);
  }
  // The nested lesson may still be an array even though the guest entry may not. It needs all
  // eight places; the row with seven above is refused.
  EXPECT_TRUE(read_everywhere<GuestEntry>(
      R"({"accessToken":"tok","expiresAt":"x","tenantId":"t","role":"g","lesson":["l","c","t","s","e","z","p","3"]})"));
}

TEST(StudyRecords, LiteracySigns) {
  const std::string counts = R"({"stable":1,"new":2,"due":3,"failed":4,"lost":5,"untested":6})";
  // The gain since the last time may be negative, so this field is signed, while a size must be a
  // whole number: 2.5 is refused below.
  const auto literacy =
      read_everywhere<Literacy>(R"({"bankId":"b","bankTitle":"t","size":10,"tested":4,"counts":)" +
                                counts + R"(,"stableGainedSince":-5,"testsSince":1})");
  ASSERT_TRUE(literacy) << literacy.error().text();
  EXPECT_EQ(literacy->stable_gained_since, -5);
  EXPECT_FALSE(
      read_everywhere<Literacy>(R"({"bankId":"b","bankTitle":"t","size":2.5,"tested":4,"counts":)" +
                                counts + R"(,"stableGainedSince":-5,"testsSince":1})"));
}

// A summary on its own may leave out its bank id (the empty text); null is still refused. Its
// array form keeps every place, since required fields follow the bank id.
TEST(StudyRecords, LiteracyBankIdIsDefaulted) {
  const std::string counts = R"({"stable":1,"new":2,"due":3,"failed":4,"lost":5,"untested":6})";
  const std::string rest = R"("bankTitle":"t","size":10,"tested":4,"counts":)" + counts +
                           R"(,"stableGainedSince":-5,"testsSince":1)";
  const auto without = read_everywhere<Literacy>("{" + rest + "}");
  ASSERT_TRUE(without) << without.error().text();
  EXPECT_EQ(without->bank_id, "");
  EXPECT_EQ(without->bank_title, "t");
  EXPECT_EQ(read_everywhere<Literacy>(R"({"bankId":null,)" + rest + "}").error().failure,
            wire::Failure::invalid_type);
  // Both the bank id and the title are absent, but the first complaint is about the title, which
  // shows that the missing id was passed over.
  EXPECT_EQ(read_everywhere<Literacy>(R"({"size":10})").error().message,
            "missing field `bankTitle`");
  // Without the bank id the places shift: "t" is read as the id and 10 falls on the title, which
  // must be text. The refusal is therefore about type and not length.
  EXPECT_EQ(read_everywhere<Literacy>(R"(["t",10,4,)" + counts + ",-5,1]").error().failure,
            wire::Failure::invalid_type);
}

TEST(StudyRecords, LiteracyDetailReadsEmbeddedLiteracy) {
  // A fragment without braces, to be placed among the detail's own keys. The bank id must stay
  // first, because a later case removes it by cutting at the first comma.
  const std::string summary =
      R"("bankId":"b","bankTitle":"t","size":10,"tested":4,"stableGainedSince":-5,"testsSince":1,)"
      R"("counts":{"stable":1,"new":2,"due":3,"failed":4,"lost":5,"untested":6})";
  // The summary's keys stand between chars and review, so they have to be gathered from the flat
  // object while the detail's own keys are read around them.
  const auto detail =
      read_everywhere<LiteracyDetail>(R"({"chars":[{"z":"好","status":"due"}],)" + summary +
                                      R"(,"review":["好"],"medianRightMs":900,"other":[[]]})");
  ASSERT_TRUE(detail) << detail.error().text();
  EXPECT_TRUE(detail->tests.empty());
  EXPECT_EQ(detail->literacy.stable_gained_since, -5);
  EXPECT_EQ(detail->chars.at(0).status, LiteracyStatus::due);
  // One list mixes both shapes of a test. The array fills id, time, source, tested and right in
  // order, and its time of -1 shows that times are signed. The object leaves out the source, which
  // becomes empty text.
  const auto with_tests = read_everywhere<LiteracyDetail>(
      "{" + summary +
      R"(,"chars":[],"review":[],"medianRightMs":1,"tests":[["t1",-1,"app",3,2],{"testId":"t2","at":5,"tested":1,"right":1}]})");
  ASSERT_TRUE(with_tests) << with_tests.error().text();
  EXPECT_EQ(with_tests->tests.at(1).source, "");
  // The fragment already has a size, so the second one is a duplicate. The rule holds for gathered
  // keys just as for the detail's own.
  EXPECT_FALSE(read_everywhere<LiteracyDetail>(
      "{" + summary + R"(,"size":11,"chars":[],"review":[],"medianRightMs":1})"));
  EXPECT_EQ(
      read_everywhere<LiteracyDetail>(R"({"bankId":"b","chars":[],"review":[],"medianRightMs":1})")
          .error()
          .message,
      "missing field `bankTitle`");
  // Gathered from the section, the summary's bank id takes its default as on its own.
  const std::string no_bank = summary.substr(summary.find(',') + 1);
  // The fragment used here starts at bankTitle, since everything up to and including the first
  // comma was cut away.
  const auto without_bank = read_everywhere<LiteracyDetail>(
      "{" + no_bank + R"(,"chars":[],"review":[],"medianRightMs":1})");
  ASSERT_TRUE(without_bank) << without_bank.error().text();
  EXPECT_EQ(without_bank->literacy.bank_id, "");
  // The summary's keys in a nested object are not the summary: its title is missing.
  EXPECT_EQ(read_everywhere<LiteracyDetail>(R"({"literacy":{)" + summary +
                                            R"(},"chars":[],"review":[],"medianRightMs":1})")
                .error()
                .message,
            "missing field `bankTitle`");
  // The flat layout gives the summary no place of its own in an array, so this form is refused.
  EXPECT_FALSE(read_everywhere<LiteracyDetail>(R"([1,[],[]])"));
  // A null status inside one character entry refuses the whole detail; the entry is not dropped.
  EXPECT_FALSE(read_everywhere<LiteracyDetail>(
      "{" + summary + R"(,"chars":[{"z":"好","status":null}],"review":[],"medianRightMs":1})"));
}

}  // namespace
}  // namespace model::study
