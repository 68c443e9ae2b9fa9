// The marks operations: a page's mark message and its rules, recording without duplicates up to
// the file's bound, removing what an upload settled, and choosing whose marks a class's are.
#include "core/literacy/marks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace literacy {
namespace {

using base::json::Json;

constexpr std::int64_t kT0 = 1'700'000'000'000;

// Tenant, start and number are what the tests below vary to make one mark distinct from another.
// The time follows from start and number, so entry(3) has kT0 + 3.
Pending entry(std::uint32_t seq, std::int64_t started_at = kT0, std::string tenant = "t1") {
  Pending p;
  p.tenant = std::move(tenant);
  p.student = "u9";
  p.started_at = started_at;
  p.mark = Mark{{}, seq, "山", true, 1200, 1, false, started_at + seq};
  return p;
}

// A message that passes the rules, with the answer given 5 seconds after the start. The rule table
// changes one field of it at a time, so a refusal can be put down to that field.
Json page_message() {
  return Json{{"hanzi", "好"}, {"t0", kT0},        {"at", kT0 + 5000},
              {"seq", 3},      {"correct", false}, {"ms", 900},
              {"attempt", 2},  {"shuffled", true}, {"flipped", true}};
}

TEST(PageMark, AValidMessageGivesEveryField) {
  const auto mark = mark_from_page_json(page_message());
  ASSERT_TRUE(mark);
  EXPECT_EQ(*mark, (PageMark{kT0, true, Mark{{}, 3, "好", false, 900, 2, true, kT0 + 5000}}));
  Json plain = page_message();
  // The two flags are lenient: one of the wrong type or left out reads as false and the message
  // stands. By contrast, correct is required and must be a boolean, as the table below shows.
  plain["shuffled"] = "yes";
  plain.erase("flipped");
  EXPECT_FALSE(mark_from_page_json(plain)->shuffled);
  EXPECT_FALSE(mark_from_page_json(plain)->mark.flipped);
}

// One rule tried on one field: the value replaces that key's value in page_message(), and accepted
// says whether a mark must still come out.
struct RuleCase {
  const char* name;
  const char* key;
  Json value;  // null: the key is left out
  bool accepted;
};

class PageMarkRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PageMarkRule, OneFieldChanged) {
  Json message = page_message();
  // Null cannot be tried as a value through this table, because it is taken to mean that the key
  // is removed.
  if (GetParam().value.is_null())
    message.erase(GetParam().key);
  else
    message[GetParam().key] = GetParam().value;
  EXPECT_EQ(mark_from_page_json(message).has_value(), GetParam().accepted);
}

// Limits are tried on both sides. The hanzi must be one character from the ideograph ranges:
// U+323AF passes, U+323B0 does not, and neither does U+3007. The time may lie from 60,000 ms (one
// minute) before the start to 86,400,000 ms (24 hours) after it. The number may go up to 5000 and
// the duration up to 600,000 ms (ten minutes); zero is refused for number and attempt. Numbers
// must be stored as JSON integers, so 3.0 and 1.5e12 fail although their values are whole.
INSTANTIATE_TEST_SUITE_P(
    Table, PageMarkRule,
    ::testing::Values(
        RuleCase{"TwoCharacters", "hanzi", "好人", false},
        RuleCase{"LatinLetter", "hanzi", "a", false},
        RuleCase{"IdeographicZero", "hanzi", "\u3007", false},
        RuleCase{"ExtensionB", "hanzi", "\U00020000", true},
        RuleCase{"ExtensionA", "hanzi", "\u3400", true},
        RuleCase{"Compatibility", "hanzi", "\uF900", true},
        RuleCase{"ExtensionG", "hanzi", "\U000323AF", true},
        RuleCase{"BeyondExtensionH", "hanzi", "\U000323B0", false},
        RuleCase{"HanziMissing", "hanzi", nullptr, false}, RuleCase{"StartZero", "t0", 0, false},
        RuleCase{"StartFraction", "t0", 1.5e12, false},
        RuleCase{"AtEarliest", "at", kT0 - 60'000, true},
        RuleCase{"AtTooEarly", "at", kT0 - 60'001, false},
        RuleCase{"AtLatest", "at", kT0 + 86'400'000, true},
        RuleCase{"AtTooLate", "at", kT0 + 86'400'001, false}, RuleCase{"SeqZero", "seq", 0, false},
        RuleCase{"SeqLast", "seq", 5000, true}, RuleCase{"SeqBeyond", "seq", 5001, false},
        RuleCase{"SeqWholeFraction", "seq", 3.0, false}, RuleCase{"SeqText", "seq", "3", false},
        RuleCase{"MsLongest", "ms", 600'000, true}, RuleCase{"MsBeyond", "ms", 600'001, false},
        RuleCase{"MsNegative", "ms", -1, false}, RuleCase{"AttemptBeyond", "attempt", 100, false},
        RuleCase{"AttemptZero", "attempt", 0, false},
        RuleCase{"CorrectNumber", "correct", 1, false},
        RuleCase{"CorrectMissing", "correct", nullptr, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PageMark, StartsAtTheEndsOfTheRangeDoNotWrap) {
  Json message = page_message();
  message["t0"] = std::numeric_limits<std::int64_t>::max();
  // The true distance is far below the lower limit, but at - t0 in wrapping 64-bit arithmetic
  // gives 1, which would look like one millisecond after the start.
  message["at"] = std::numeric_limits<std::int64_t>::min();
  EXPECT_FALSE(mark_from_page_json(message));
  // The distance is now 0 and must be accepted. Working out t0 + 86,400,000 as an upper limit
  // would overflow here.
  message["at"] = std::numeric_limits<std::int64_t>::max();
  EXPECT_TRUE(mark_from_page_json(message));
  // 2^64 - 1 fits only an unsigned integer. Converted to a signed one it would become -1, so it
  // has to be refused by its range.
  message["t0"] = 18'446'744'073'709'551'615ULL;
  EXPECT_FALSE(mark_from_page_json(message));
  EXPECT_FALSE(mark_from_page_json(Json::array()));
}

TEST(RecordMark, SameIdentityOnceAndANewStartIsANewMark) {
  TempFolder home;
  const MarksFile file(home.path() / "literacy-marks.json");
  // record_mark() returns how many entries the file holds afterwards, all tenants together: 1,
  // still 1 for the repeat, then 2 and 3. pending_count() looks at one tenant, so t1 has 2 of
  // those 3.
  EXPECT_EQ(record_mark(file, entry(1)).value(), 1u);
  Pending again = entry(1);
  again.mark.correct = false;  // same identity, other answer: still the same mark
  EXPECT_EQ(record_mark(file, again).value(), 1u);
  EXPECT_EQ(record_mark(file, entry(1, kT0 + 1)).value(), 2u);
  EXPECT_EQ(record_mark(file, entry(1, kT0, "t2")).value(), 3u);
  // The first answer stands: the repeat neither replaced it nor added an entry.
  EXPECT_EQ(load_marks(file)[0].mark.correct, true);
  EXPECT_EQ(pending_count(file, "t1"), 2u);
  // Tenant names are compared with case, so T1 is not t1.
  EXPECT_EQ(pending_count(file, "T1"), 0u);
}

TEST(RecordMark, AFullFileRefusesNewMarksAndReportsThem) {
  TempFolder home;
  std::vector<std::string> events;
  const MarksFile file(home.path() / "literacy-marks.json",
                       [&](std::string_view event, Json) { events.emplace_back(event); });
  std::vector<Pending> full;
  // Ten starts with 5000 numbers each, the highest number a page message may carry, make 50,000
  // distinct marks, which is kMaxEntries.
  for (std::uint32_t test = 0; test < 10; ++test)
    for (std::uint32_t seq = 1; seq <= 5000; ++seq) full.push_back(entry(seq, kT0 + test));
  ASSERT_TRUE(save_marks(file, full));
  // A start of kT0 + 99 lies outside the ten used above, so this mark is new and would be entry
  // 50,001. The error text is the same as for a failed write; the event is what tells a full file
  // apart.
  auto refused = record_mark(file, entry(1, kT0 + 99));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "无法保存识字记录");
  EXPECT_EQ(events, std::vector<std::string>{"literacy-marks-full"});
  // A mark already there is no new one.
  EXPECT_EQ(record_mark(file, entry(7, kT0 + 3)).value(), kMaxEntries);
  EXPECT_EQ(load_marks(file).size(), kMaxEntries);
}

TEST(RemoveMarks, ByIdentityWithOrderKept) {
  const std::vector<Pending> list = {entry(1), entry(2), entry(1, kT0 + 1), entry(3)};
  Pending settled = entry(2);
  settled.mark.hanzi = "水";  // identity only: the answer itself plays no part
  // entry(3, kT0 + 1) shares its number with one listed mark and its start with another, but no
  // mark has both, so it removes nothing.
  EXPECT_EQ(remove_marks(list, {settled, entry(3, kT0 + 1)}),
            (std::vector<Pending>{entry(1), entry(1, kT0 + 1), entry(3)}));
}

// The one grant argument sets both write permissions, so the table has no student holding just one
// of them. The id and userId differ, so a result of "b" shows that userId is returned.
Json participant(const char* user, const char* role, const char* status, bool grant = false) {
  return Json{{"id", std::string("p-") + user},
              {"userId", user},
              {"role", role},
              {"status", status},
              {"canWriteBoard", grant},
              {"canEditMaterials", grant}};
}

// The expected student is a userId, or nullopt when the class's marks cannot be given to one
// person.
struct StudentCase {
  const char* name;
  std::vector<Json> participants;
  std::optional<std::string> student;
};

class MarksStudent : public ::testing::TestWithParam<StudentCase> {};

TEST_P(MarksStudent, GrantedElseTheOnePresent) {
  EXPECT_EQ(marks_student(GetParam().participants), GetParam().student);
}

// A student with the grant comes first, then a student who is the only one present; with two
// present and no grant, neither is picked. The teacher's grant and presence count for nothing. In
// GrantedWithoutUserId the grant still decides, so b is not chosen though present.
INSTANTIATE_TEST_SUITE_P(
    Table, MarksStudent,
    ::testing::Values(
        StudentCase{
            "GrantedBeatsPresent",
            {participant("t", "teacher", "present", true), participant("a", "student", "present"),
             participant("b", "student", "present", true)},
            "b"},
        StudentCase{"OnePresent",
                    {participant("a", "student", "left"), participant("b", "student", "present")},
                    "b"},
        StudentCase{
            "TwoPresentNoneGranted",
            {participant("a", "student", "present"), participant("b", "student", "present")},
            std::nullopt},
        // The only student, not present: no result (the class's marks are nobody's).
        StudentCase{"OnlyStudentAway", {participant("a", "student", "left")}, std::nullopt},
        StudentCase{"TeacherAlone", {participant("t", "teacher", "present", true)}, std::nullopt},
        StudentCase{"GrantedWithoutUserId",
                    {Json{{"role", "student"},
                          {"status", "present"},
                          {"canWriteBoard", true},
                          {"canEditMaterials", true},
                          {"userId", ""}},
                     participant("b", "student", "present")},
                    std::nullopt},
        StudentCase{"NoParticipants", {}, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace literacy
