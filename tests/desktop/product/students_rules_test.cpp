// The students page's rules without a window: local midnights and week windows under pinned
// zones, lesson time texts, the table's filter, sort and chip counts, the week's sums, the
// review queue, homework tags, avatars and the load slot's keys and generations.
#include <gtest/gtest.h>

#include <limits>

#include "core/base/local_calendar.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/product/student_pieces.hpp"
#include "desktop/product/students/load_slot.hpp"
#include "desktop/product/students/overview.hpp"
#include "desktop/product/students/table.hpp"
#include "desktop/product/students/week.hpp"
#include "fixed_zone.hpp"

namespace product::testing {
namespace {

using namespace std::chrono;
using namespace product::students;
using model::service::Roster;
using model::service::RosterStudent;

std::int64_t ms(const char* rfc3339) {
  return *base::rfc3339::parse_ms(rfc3339);
}

TEST(StudentsWeek, LocalMidnightsOnDaysWithClockChanges) {
  struct Case {
    const char* zone;
    year_month_day date;
    const char* expected;  // the instant
  };
  const Case cases[] = {
      // Midnight skipped: the first hour the day has.
      {"Asia/Tehran", 2021y / March / 22d, "2021-03-21T20:30:00Z"},
      // Midnight twice: the earlier one.
      {"America/Havana", 2021y / November / 7d, "2021-11-07T04:00:00Z"},
      {"America/Havana", 2021y / March / 14d, "2021-03-14T05:00:00Z"},
      {"Asia/Shanghai", 2026y / December / 28d, "2026-12-27T16:00:00Z"},
      {"UTC", 1969y / December / 31d, "1969-12-31T00:00:00Z"},
  };
  for (const Case& c : cases) {
    FixedZone zone(c.zone);
    const auto midnight = local_midnight(c.date);
    ASSERT_TRUE(midnight) << c.zone;
    EXPECT_EQ(*midnight, ms(c.expected)) << c.zone << " " << c.expected;
  }
  FixedZone tehran("Asia/Tehran");
  const auto local = base::local_calendar_time(*local_midnight(2021y / March / 22d) / 1000);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->tm_hour, 1);
}

TEST(StudentsWeek, WeekStartsOnMondayAndEndsAtTheNextLocalMonday) {
  FixedZone havana("America/Havana");
  // A Sunday steps back six days.
  EXPECT_EQ(week_start(ms("2021-03-14T15:00:00-04:00")), ms("2021-03-08T00:00:00-05:00"));
  // The week with the spring change is one hour short.
  const WeekWindow spring = week_window(*week_start(ms("2021-03-10T12:00:00-05:00")));
  EXPECT_EQ(spring.end - spring.start, 7 * 86'400'000LL - 3'600'000);
  EXPECT_EQ(spring.end, ms("2021-03-15T00:00:00-04:00"));
  // The start is inside, the end is not.
  EXPECT_TRUE(spring.holds(spring.start));
  EXPECT_FALSE(spring.holds(spring.end));
  EXPECT_EQ(week_label(spring.start), "3 月 8 日 — 3 月 14 日");
  // Outside the calendar: a plain seven days, no label, no overflow.
  const std::int64_t far = std::numeric_limits<std::int64_t>::max() - 1000;
  EXPECT_EQ(week_window(far).end, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(week_label(far));
  EXPECT_FALSE(week_start(far));
}

TEST(StudentsWeek, RelativeLessonTimes) {
  FixedZone shanghai("Asia/Shanghai");
  const std::int64_t wednesday = ms("2026-12-23T10:00:00+08:00");
  const std::int64_t sunday = ms("2026-12-27T10:00:00+08:00");
  struct Case {
    std::int64_t at;
    std::int64_t now;
    const char* expected;
  };
  const Case cases[] = {
      {ms("2026-12-23T09:05:00+08:00"), wednesday, "今天 09:05"},
      {ms("2026-12-24T23:59:00+08:00"), wednesday, "明天 23:59"},
      {ms("2026-12-21T08:00:00+08:00"), wednesday, "周一 08:00"},
      {ms("2026-12-27T19:30:00+08:00"), wednesday, "周日 19:30"},
      {ms("2026-12-28T10:00:00+08:00"), wednesday, "12-28 10:00"},
      {ms("2026-12-20T10:00:00+08:00"), wednesday, "12-20 10:00"},
      {ms("2026-12-28T10:00:00+08:00"), sunday, "明天 10:00"},
      {std::numeric_limits<std::int64_t>::max(), wednesday, ""},
      {std::numeric_limits<std::int64_t>::min(), wednesday, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(relative_lesson_time(c.at, c.now), c.expected) << c.at;
}

TEST(StudentsWeek, DatesFloorBeforeTheEpochAndGiveEmptyOutsideTheCalendar) {
  FixedZone utc("UTC");
  EXPECT_EQ(short_date(-1), "12-31");
  EXPECT_EQ(short_date(0), "01-01");
  EXPECT_EQ(local_date(-1), 1969y / December / 31d);
  EXPECT_EQ(short_date(std::numeric_limits<std::int64_t>::max()), "");
  EXPECT_FALSE(local_date(std::numeric_limits<std::int64_t>::min()));
}

RosterStudent student(std::string id, std::string name, std::vector<std::string> courses = {}) {
  RosterStudent s;
  s.user_id = std::move(id);
  s.display_name = std::move(name);
  for (auto& c : courses) s.courses.push_back({{}, c, "课程" + c, {}});
  return s;
}

TEST(StudentsTable, FilterSortAndChipsAsOneTable) {
  FixedZone shanghai("Asia/Shanghai");
  const WeekWindow week = week_window(ms("2026-12-21T00:00:00+08:00"));
  Roster roster;
  auto a = student("u3", "Straße", {"c1"});
  a.homework.to_review = 2;
  a.next_lesson = model::service::NextLesson{{}, "L", "t", week.end};  // just outside
  auto b = student("u2", "小明", {"c1", "c2"});
  b.homework.open = 1;
  b.last_class = model::service::LastClass{{}, week.start, false};  // just inside
  auto c = student("u1", "  lily", {"c2"});
  c.next_lesson = model::service::NextLesson{{}, "L", "t", week.end - 1};
  auto d = student("u0", "小明", {});  // same name as b, smaller id
  auto e = student("u4", "Bob", {"c2"});
  e.next_lesson = model::service::NextLesson{{}, "L", "t", week.start - 10};
  roster.students = {a, b, c, d, e};

  auto ids = [&](const TableQuery& q) {
    std::vector<std::string> out;
    for (const auto* s : shown_students(roster, q, week)) out.push_back(s->user_id);
    return out;
  };
  using V = std::vector<std::string>;
  struct Case {
    TableQuery query;
    V expected;
  };
  const Case cases[] = {
      // Next lesson first, those without last by name, then id bytes.
      {{}, V{"u4", "u1", "u3", "u0", "u2"}},
      {{.sort = StudentSort::Name}, V{"u1", "u4", "u3", "u0", "u2"}},
      {{.filter = StudentFilter::ToReview}, V{"u3"}},
      {{.filter = StudentFilter::NotHandedIn}, V{"u2"}},
      // The week's start is in, its end is out.
      {{.filter = StudentFilter::ClassThisWeek}, V{"u4", "u1", "u2"}},
      {{.course_id = "c2"}, V{"u4", "u1", "u2"}},
      {{.course_id = "gone"}, V{}},
      // Trimmed and case-folded, full mappings and non-ASCII included; anywhere in the name.
      {{.search = search_key("  LILY\u3000")}, V{"u1"}},
      {{.search = search_key("STRASSE")}, V{"u3"}},
      {{.search = search_key("明")}, V{"u0", "u2"}},
      {{.search = search_key("nobody")}, V{}},
  };
  for (const Case& k : cases) EXPECT_EQ(ids(k.query), k.expected) << k.query.search;

  // The chips follow the course but not the search.
  struct Chip {
    std::optional<std::string> course;
    StudentFilter chip;
    std::size_t count;
  };
  const Chip chips[] = {
      {std::nullopt, StudentFilter::All, 5},
      {std::nullopt, StudentFilter::ToReview, 1},
      {std::nullopt, StudentFilter::NotHandedIn, 1},
      {std::nullopt, StudentFilter::ClassThisWeek, 3},
      {"c1", StudentFilter::All, 2},
      {"c1", StudentFilter::ClassThisWeek, 1},
      {"gone", StudentFilter::All, 0},
  };
  for (const Chip& k : chips)
    EXPECT_EQ(chip_count(roster, k.course, k.chip, week), k.count) << static_cast<int>(k.chip);

  const auto choices = course_choices(roster);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0], (std::pair<std::string, std::string>{"c1", "课程c1"}));
}

TEST(StudentsTable, FoldedNamesFollowTheStoredRoster) {
  Roster first;
  first.students = {student("a", "ÄRGER"), student("b", "Straße")};
  Roster second = first;
  second.students[0].display_name = "Bob";
  FoldedNames folds;
  EXPECT_EQ(folds.of(first, "k#1"), (std::vector<std::string>{"ärger", "strasse"}));
  // The same roster size under a new version is folded again.
  EXPECT_EQ(folds.of(second, "k#2")[0], "bob");
  const TableQuery query{.search = search_key("ss")};
  const auto shown = shown_students(second, query, week_window(0), &folds.of(second, "k#2"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->user_id, "b");
}

TEST(StudentsTable, SubtitleByRole) {
  control::Course mine;
  mine.status = "active";
  mine.teacher_ids = {"me"};
  control::Course archived = mine;
  archived.status = "archived";
  control::Course other = mine;
  other.teacher_ids = {"someone"};
  const std::vector<control::Course> courses{mine, archived, other, mine};
  EXPECT_EQ(students_subtitle("teacher", courses, "me", 0), "我教的 2 门课里有 0 名学生");
  EXPECT_EQ(students_subtitle("owner", courses, "me", 7), "工作室里有 7 名学生");
  EXPECT_EQ(students_subtitle("", {}, "me", 1), "工作室里有 1 名学生");
}

TEST(StudentsOverview, ReviewQueueAndWeekSums) {
  Roster roster;
  const std::pair<const char*, std::uint32_t> queue[] = {{"A", 3}, {"B", 1}, {"C", 3}, {"D", 2}};
  for (const auto& [name, count] : queue) {
    auto s = student(name, name);
    s.homework.to_review = count;
    roster.students.push_back(s);
  }
  EXPECT_EQ(review_queue_labels(review_queue(roster)), "A 3 份 · C 3 份 · D 2 份 等");
  roster.students.pop_back();
  EXPECT_EQ(review_queue_labels(review_queue(roster)), "A 3 份 · C 3 份 · B 1 份");

  struct Case {
    std::uint32_t given, handed_in, overdue;
    const char* detail;
  };
  const Case cases[] = {
      {5, 3, 2, "没交 2 份 · 逾期 2 份"},
      {0, 0, 1, "这周还没有布置作业 · 逾期 1 份"},
      {0, 0, 0, "这周还没有布置作业"},
      {2, 4, 0, "没交 0 份"},  // more handed in than given never goes negative
  };
  for (const Case& c : cases) {
    Roster one;
    auto s = student("x", "x");
    s.homework.given_since = c.given;
    s.homework.given_since_handed_in = c.handed_in;
    s.homework.overdue = c.overdue;
    one.students = {s};
    const WeekFigures f = week_figures(one);
    EXPECT_EQ(f.given, c.given);
    EXPECT_EQ(f.handed_in, c.handed_in);
    EXPECT_EQ(homework_detail(f), c.detail);
  }

  // Sums of unsigned counts do not wrap at 32 bits.
  Roster big;
  for (int i = 0; i < 3; ++i) {
    auto s = student("b" + std::to_string(i), "b");
    s.homework.given_since = 4'000'000'000u;
    s.homework.to_review = 4'000'000'000u;
    big.students.push_back(s);
  }
  EXPECT_EQ(week_figures(big).given, 12'000'000'000LL);
  EXPECT_EQ(week_figures(big).to_review, 12'000'000'000LL);

  // Literacy: negative gains ignored; a bank without tests is not a tested student.
  Roster lit;
  auto gain = [&](std::int32_t gained, std::uint32_t tests, bool bank) {
    auto s = student("l", "l");
    if (bank) {
      s.literacy.emplace();
      s.literacy->stable_gained_since = gained;
      s.literacy->tests_since = tests;
    }
    lit.students.push_back(s);
  };
  gain(5, 2, true);
  gain(-4, 1, true);
  gain(3, 0, true);
  gain(0, 0, false);
  const WeekFigures f = week_figures(lit);
  EXPECT_EQ(f.new_stable, 8);
  EXPECT_EQ(f.tests, 3);
  EXPECT_EQ(f.tested_students, 2);
  EXPECT_EQ(literacy_detail(f), "测了 3 次，2 名学生");
  EXPECT_EQ(literacy_detail(WeekFigures{}), "这周还没有识字测试");
}

TEST(StudentPieces, HomeworkTagsAndAvatars) {
  using Tags = std::vector<std::pair<std::string, Tone>>;
  struct Case {
    std::uint32_t to_review, open, overdue, given;
    Tags expected;
  };
  const Case cases[] = {
      {0, 3, 3, 3, Tags{{"逾期 3", Tone::Alert}}},
      {0, 5, 3, 5, Tags{{"逾期 3", Tone::Alert}, {"没交 2", Tone::Alert}}},
      {2, 0, 0, 0, Tags{{"待批改 2", Tone::Info}}},
      {0, 1, 0, 1, Tags{{"没交 1", Tone::Alert}}},
      {0, 0, 0, 4, Tags{{"都交了", Tone::Good}}},
      {0, 0, 0, 0, Tags{{"本周未布置", Tone::Muted}}},
  };
  for (const Case& c : cases) {
    auto s = student("x", "x");
    s.homework = {{}, c.to_review, c.open, c.overdue, c.given, 0};
    EXPECT_EQ(homework_tags(s), c.expected);
  }
  EXPECT_EQ(avatar_mark(" \u3000\u00A0\t"), "学");
  EXPECT_EQ(avatar_mark(""), "学");
  EXPECT_EQ(avatar_mark("\u3000小明"), "小");
  EXPECT_EQ(avatar_mark("lily"), "l");
  EXPECT_EQ(avatar_mark("😀 Ann"), "😀");
  EXPECT_EQ(avatar_color(""), 0x5468C4u);
  EXPECT_EQ(avatar_color("a"), avatar_color("a"));
  EXPECT_EQ(avatar_color("a"), 0xC24E68u);   // 97 mod 6
  EXPECT_EQ(avatar_color("ab"), 0x6A5FC8u);  // 3105 mod 6
}

TEST(StudentsLoadSlot, OnlyTheNewestLoadOfTheCurrentKeyStores) {
  LoadSlot<int> slot;
  EXPECT_FALSE(slot.read(""));
  const auto first = slot.begin("me/s1");
  const auto second = slot.begin("me/s1");
  // Answered in reverse order: the later request's answer stays.
  EXPECT_TRUE(slot.finish(second, "me/s1", 2));
  EXPECT_FALSE(slot.finish(first, "me/s1", 1));
  ASSERT_TRUE(slot.read("me/s1"));
  EXPECT_EQ(***slot.read("me/s1"), 2);
  // A reload of the same key keeps the value shown.
  const auto third = slot.begin("me/s1");
  ASSERT_TRUE(slot.read("me/s1"));
  EXPECT_EQ(***slot.read("me/s1"), 2);
  EXPECT_TRUE(slot.finish(third, "me/s1", std::unexpected(std::string("读不到"))));
  EXPECT_EQ(slot.read("me/s1")->error(), "读不到");
  // A failure shows loading again on retry.
  const auto fourth = slot.begin("me/s1");
  EXPECT_FALSE(slot.read("me/s1"));
  EXPECT_EQ(slot.stored(), 2u);  // the dropped answer stored nothing
  // Another studio: nothing is shown for it, and an answer for the old key is dropped.
  EXPECT_FALSE(slot.read("me/s2"));
  EXPECT_FALSE(slot.finish(fourth, "me/s2", 4));
}

}  // namespace
}  // namespace product::testing
