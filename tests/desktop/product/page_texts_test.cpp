// The product pages' shared time and date texts under fixed time zones and a fixed "now", and
// the frame's small rules: the upload line, the site bar's title and the site page's messages.
#include <gtest/gtest.h>

#include "core/base/rfc3339.hpp"
#include "desktop/product/date_texts.hpp"
#include "desktop/product/frame_rules.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/site/site_page.hpp"
#include "fixed_zone.hpp"

namespace product::testing {
namespace {

using namespace std::chrono;

// The parse result is dereferenced unchecked, so pass valid RFC 3339 text.
std::int64_t ms_of(const char* rfc3339) {
  return *base::rfc3339::parse_ms(rfc3339);
}

// Times stay as text, so a case can carry one that does not parse.
control::Lesson lesson(const char* id, const char* starts, const char* ends,
                       const char* status = "scheduled") {
  control::Lesson l;
  l.id = id;
  l.starts_at = starts;
  l.ends_at = ends;
  l.status = status;
  return l;
}

// Unchecked like ms_of. The local fields depend on the zone in force at the call, so a FixedZone
// must be set up first.
LocalTime at(const char* rfc3339) {
  return *home::parse_local_time(rfc3339);
}

TEST(LessonTimes, UpcomingLessonsEndAfterNowAndSortByStart) {
  const std::int64_t now = ms_of("2026-03-11T10:00:00Z");
  // An end exactly at now is over, while one second later still counts. A cancelled lesson is
  // dropped although it lies ahead. Without a readable end a lesson cannot be shown to be still
  // ahead and goes; without a readable start it stays and sorts first.
  const std::vector<control::Lesson> lessons = {
      lesson("ends-now", "2026-03-11T09:00:00Z", "2026-03-11T10:00:00Z"),
      lesson("ends-in-a-second", "2026-03-11T09:30:00Z", "2026-03-11T10:00:01Z"),
      lesson("later-a", "2026-03-12T08:00:00Z", "2026-03-12T09:00:00Z"),
      lesson("cancelled", "2026-03-11T11:00:00Z", "2026-03-11T12:00:00Z", "cancelled"),
      lesson("later-b", "2026-03-12T16:00:00+08:00", "2026-03-12T17:00:00+08:00"),
      lesson("unreadable-start", "下周一", "2026-03-20T09:00:00Z"),
      lesson("unreadable-end", "2026-03-11T11:00:00Z", "soon"),
      lesson("in-progress", "2026-03-11T09:50:00Z", "2026-03-11T10:40:00Z"),
  };
  std::vector<std::string> ids;
  for (const control::Lesson* l : upcoming_lessons(lessons, true, now)) ids.push_back(l->id);
  // later-a and later-b start at the same instant: list order kept.
  EXPECT_EQ(ids, (std::vector<std::string>{"unreadable-start", "ends-in-a-second", "in-progress",
                                           "later-a", "later-b"}));
  // The same lessons give nothing once the second argument is false, whatever their times.
  EXPECT_TRUE(upcoming_lessons(lessons, false, now).empty());
}

TEST(LessonTimes, LessonTimeTextsByWeekAndZone) {
  struct Case {
    const char* zone;
    const char* now;
    const char* starts;
    const char* text;
  };
  // The weekday or the date is chosen by the lesson's local Monday-to-Sunday week, not by the days
  // between. The clock time takes the offset of the lesson's own day: Berlin is at +01:00 in
  // March, yet 06:05Z in June reads 08:05. Text that does not parse is shown as it came.
  const Case cases[] = {
      // Seen on a Wednesday: this week's Monday, past, still by weekday; next Monday by date.
      {"Asia/Shanghai", "2026-03-11T12:00:00+08:00", "2026-03-09T09:30:00+08:00", "周一 09:30"},
      {"Asia/Shanghai", "2026-03-11T12:00:00+08:00", "2026-03-16T09:30:00+08:00",
       "3 月 16 日 09:30"},
      // Sunday 23:30 UTC is Monday 07:30 at UTC+8: next week's.
      {"Asia/Shanghai", "2026-03-11T12:00:00+08:00", "2026-03-15T23:30:00Z", "3 月 16 日 07:30"},
      {"UTC", "2026-03-11T12:00:00Z", "2026-03-15T23:30:00Z", "周日 23:30"},
      {"America/Havana", "2026-03-11T12:00:00-04:00", "2026-03-09T14:00:00Z", "周一 10:00"},
      {"Europe/Berlin", "2026-03-11T12:00:00+01:00", "2026-06-09T06:05:00Z", "6 月 9 日 08:05"},
      {"Asia/Shanghai", "2026-03-11T12:00:00+08:00", "明天上午", "明天上午"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.starts);
    // Set anew for each case and before the call, because the formatter reads the process's local
    // zone. The instants from ms_of carry their own offsets and do not change with it.
    FixedZone zone(c.zone);
    EXPECT_EQ(home::format_lesson_time(c.starts, ms_of(c.now)), c.text);
  }
  FixedZone zone("Asia/Shanghai");
  // The last second of Sunday still belongs to Monday the 9th. One second later, 16:00Z is
  // midnight at UTC+8 and the week of the 16th begins.
  EXPECT_EQ(home::start_of_week(ms_of("2026-03-15T23:59:59+08:00")),
            year_month_day(year{2026}, March, day{9}));
  EXPECT_EQ(home::start_of_week(ms_of("2026-03-15T16:00:00Z")),
            year_month_day(year{2026}, March, day{16}));
}

TEST(LessonTimes, CountdownsRangesAndDayLabels) {
  FixedZone zone("UTC");
  const LocalTime reference = at("2026-03-11T08:00:00.500Z");
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // The expected texts follow whole minutes plus one, then cut down to hours or days. 3539 s is 58
  // whole minutes, so 59; 3540 s makes 60 minutes and becomes 1 hour. 86339 s gives 1439 minutes,
  // still 23 hours, and 86340 s gives 1440, a day.
  const Case cases[] = {{0, "还有 1 分钟开始"},      {59, "还有 1 分钟开始"},
                        {60, "还有 2 分钟开始"},     {3539, "还有 59 分钟开始"},
                        {3540, "还有 1 小时开始"},   {7199, "还有 2 小时开始"},
                        {86339, "还有 23 小时开始"}, {86340, "还有 1 天开始"},
                        {172739, "还有 1 天开始"},   {172740, "还有 2 天开始"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // A quarter second later than the whole seconds: still c.seconds whole seconds to go.
    const auto start = local_time(reference.unix_seconds + c.seconds, 750'000'000);
    EXPECT_EQ(starts_in_text(*start, reference), c.text);
  }
  // A start equal to the reference counts as begun, and so does one a millisecond earlier. The
  // fraction matters here: the case of 0 seconds above starts a quarter second later and still
  // counts down.
  EXPECT_EQ(starts_in_text(reference, reference), "正在上课");
  EXPECT_EQ(starts_in_text(at("2026-03-11T08:00:00.499Z"), reference), "正在上课");

  const LocalTime start = at("2026-03-12T08:00:00Z"), end = at("2026-03-12T08:45:00Z");
  EXPECT_EQ(time_range_text(start, end), "08:00 \u2013 08:45");
  // The day part depends on the reference date: none on the lesson's own day, a word for the day
  // before. Seven days ahead, or once the day is past, the full date with its weekday appears.
  EXPECT_EQ(lesson_time_with_day(start, end, at("2026-03-12T01:00:00Z")), "08:00 \u2013 08:45");
  EXPECT_EQ(lesson_time_with_day(start, end, reference), "明天 08:00 \u2013 08:45");
  EXPECT_EQ(lesson_time_with_day(start, end, at("2026-03-05T08:00:00Z")),
            "3月12日 周四 08:00 \u2013 08:45");
  EXPECT_EQ(lesson_time_with_day(start, end, at("2026-03-13T08:00:00Z")),
            "3月12日 周四 08:00 \u2013 08:45");
}

TEST(LessonTimes, JoinsDropWhatIsAbsentOrEmpty) {
  // An empty text is treated like an absent one, so no dot is left at either end or doubled in the
  // middle.
  EXPECT_EQ(join_with_dots(std::string_view(""), std::string_view("x")), "x");
  EXPECT_EQ(join_with_dots(std::nullopt, std::nullopt), "");
  EXPECT_EQ(join_with_dots(std::string_view("a"), std::nullopt, std::string_view("c")),
            "a \u00B7 c");
  const std::vector<std::string> parts = {"王老师", "", "李老师"};
  EXPECT_EQ(join_with_dots(parts), "王老师 \u00B7 李老师");
}

TEST(DateTexts, MinutesAgesDayWordsAndDates) {
  // Rounds to the nearest minute with halves going up, 90'000 ms being 1.5 and shown as 2, and
  // never shows less than 1, so negative lengths read as one minute too.
  const std::pair<std::int64_t, const char*> minutes[] = {{0, "1 分钟"},
                                                          {-5000, "1 分钟"},
                                                          {29'999, "1 分钟"},
                                                          {89'999, "1 分钟"},
                                                          {90'000, "2 分钟"},
                                                          {150'000, "3 分钟"},
                                                          {INT64_MAX, "19215358410114 分钟"},
                                                          {INT64_MIN, "1 分钟"}};
  for (const auto& [ms, text] : minutes) EXPECT_EQ(minutes_text(ms), text) << ms;

  const year_month_day born{year{2020}, March, day{15}};
  // The day before the birthday still counts the old year, with 11 full months. On the birthday
  // the months are zero and left out.
  EXPECT_EQ(family::age_text(born, {year{2025}, March, day{14}}, true), "4 岁 11 个月");
  EXPECT_EQ(family::age_text(born, {year{2025}, March, day{15}}, true), "5 岁");
  // From 20 May to 14 March only nine months are complete, as the tenth would end on the 20th.
  // With the last argument false the months are dropped.
  EXPECT_EQ(family::age_text({year{2019}, May, day{20}}, {year{2025}, March, day{14}}, true),
            "5 岁 9 个月");
  EXPECT_EQ(family::age_text({year{2019}, May, day{20}}, {year{2025}, March, day{14}}, false),
            "5 岁");
  // A birth date after today gives no text instead of a negative age.
  EXPECT_EQ(family::age_text({year{2025}, March, day{15}}, {year{2025}, March, day{14}}, true),
            std::nullopt);

  const year_month_day today{year{2025}, March, day{14}};
  // Goes through sys_days because year_month_day has no day arithmetic of its own; this also
  // carries over month ends.
  const auto plus = [&](int days) {
    return year_month_day{sys_days(today) + std::chrono::days{days}};
  };
  EXPECT_EQ(day_word(plus(-1), today), std::nullopt);
  EXPECT_EQ(day_word(plus(0), today), "今天");
  EXPECT_EQ(day_word(plus(1), today), "明天");
  // Six days ahead is the last with a weekday name. At seven the name would be today's own again,
  // so there is no word, and yesterday has none either.
  EXPECT_EQ(day_word(plus(6), today), "周四");
  EXPECT_EQ(day_word(plus(7), today), std::nullopt);
  EXPECT_EQ(month_day_weekday_text(today), "3月14日 周五");
  EXPECT_EQ(date_text(today), "2025年3月14日");
}

TEST(DateTexts, TeacherLineOfAProfilesCourse) {
  auto person = [](const char* name) {
    model::service::Person p;
    p.display_name = name;
    return p;
  };
  model::service::Profile profile;
  profile.courses.resize(2);
  profile.courses[0].id = "c1";
  // The title is added to a name unless it already ends with it: 李老师 stays as it is, while 王 and
  // Anna gain it.
  profile.courses[0].teachers = {person("王"), person(""), person("李老师"), person("Anna")};
  profile.courses[1].id = "c2";
  const std::pair<const char*, const char*> lines[] = {
      {"c1", "王 老师 \u00B7 李老师 \u00B7 Anna 老师"},  // an empty name leaves no gap
      {"c2", ""},                                        // no teachers
      {"c9", ""},                                        // not the profile's course
  };
  for (const auto& [course, line] : lines) EXPECT_EQ(course_teacher_line(&profile, course), line);
  EXPECT_EQ(course_teacher_line(nullptr, "c1"), "");
}

TEST(DateTexts, HeldClassesByMonthAndRecordedLength) {
  FixedZone zone("Asia/Shanghai");
  auto held = [](const char* started) {
    model::service::HeldClass h;
    h.started_at = ms_of(started);
    return h;
  };
  // Only neighbours share a group; 2026-03-31T20:00Z is already April at UTC+8.
  const auto groups = group_by_month({held("2026-03-02T10:00:00Z"), held("2026-03-20T10:00:00Z"),
                                      held("2026-03-31T20:00:00Z"), held("2026-03-05T10:00:00Z")});
  // An ASSERT, because the lines below index three groups. The last March class follows an April
  // one and so opens a second March group, each group keyed by the first day of its local month.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, year_month_day(year{2026}, March, day{1}));
  EXPECT_EQ(groups[0].second.size(), 2u);
  EXPECT_EQ(groups[1].first, year_month_day(year{2026}, April, day{1}));
  EXPECT_EQ(groups[2].first, year_month_day(year{2026}, March, day{1}));

  model::service::HeldClass h;
  auto recording = [](std::int64_t from, std::int64_t to, bool url) {
    model::service::Recording r;
    r.started_at = from;
    r.ended_at = to;
    if (url) r.url = "https://r.example/1";
    return r;
  };
  // The second recording has no address and the third ends before it starts, so neither adds
  // anything. The last one's span alone is too large for a signed 64-bit number.
  h.recordings = {recording(0, 60'000, true), recording(0, 90'000, false), recording(50, 10, true),
                  recording(INT64_MIN, INT64_MAX, true)};
  EXPECT_EQ(recorded_length_ms(h), INT64_MAX);  // held at the top, never wrapped
  h.recordings.pop_back();
  // Without the huge recording the first is all that counts: adding the second would give 150'000,
  // and subtracting the third's 40 would give 59'960.
  EXPECT_EQ(recorded_length_ms(h), 60'000);
  // Before the epoch: floored to the second.
  EXPECT_EQ(ms_to_local_date(-1)->unix_seconds, -1);
}

TEST(FrameRules, UploadShareSiteTitlesAndPageMessages) {
  using control::recordings::RecordingUploadProgress;
  // One of three is cut down to 33. A total of zero reads as 100% instead of dividing by it, and
  // the largest values must not wrap when the share is worked out. With the first field false the
  // percentage is left out.
  EXPECT_EQ(upload_line_text({true, 1, 3}), "正在上传课堂录像（33%），请不要退出 PeluClass…");
  EXPECT_EQ(upload_line_text({true, 3, 0}), "正在上传课堂录像（100%），请不要退出 PeluClass…");
  EXPECT_EQ(upload_line_text({true, UINT64_MAX, UINT64_MAX}),
            "正在上传课堂录像（100%），请不要退出 PeluClass…");
  EXPECT_EQ(upload_line_text({false, 1, 3}), "正在上传课堂录像，请不要退出 PeluClass…");

  // Just the last part is cut, and only if it starts with the brand and a dot with spaces on both
  // sides precedes it. A brand in the middle or after a bare dot stays. Outer spaces go in either
  // case.
  const std::pair<const char*, const char*> titles[] = {
      {"课程 · 佩露中文", "课程"},        {"  课程 · 佩露中文  ", "课程"},
      {"A · 佩露 · B", "A · 佩露 · B"},   {"A · B · 佩露中文网", "A · B"},
      {"课程·佩露中文", "课程·佩露中文"}, {" 只有标题 ", "只有标题"},
  };
  for (const auto& [title, shown] : titles) EXPECT_EQ(strip_brand_suffix(title), shown) << title;

  // An id must be a JSON number that is whole and not negative, so 2.0 passes as 2 while 1.5 and
  // the text "3" do not. Zero is a real id, which is why absence is an empty optional. The type is
  // matched by case, and text that is no JSON object gives nothing.
  const std::pair<const char*, std::optional<std::uint64_t>> messages[] = {
      {R"({"type":"token","id":7})", 7},
      {R"({"type":"token","id":0})", 0},
      {R"({"type":"token","id":-1})", {}},
      {R"({"type":"token","id":1.5})", {}},
      {R"({"type":"token","id":2.0})", 2},
      {R"({"type":"token"})", {}},
      {R"({"type":"Token","id":1})", {}},
      {R"({"type":"token","id":"3"})", {}},
      {"not json", {}},
      {R"(["token",1])", {}},
  };
  for (const auto& [message, id] : messages)
    EXPECT_EQ(site::token_request_id(message), id) << message;

  // Path and query are dropped. A port stays when it is not the scheme's default, so 8080 is kept
  // and 443 under https disappears, which lets both spellings of one origin compare equal. Text
  // that is no address gives an empty origin.
  EXPECT_EQ(site::origin_text("https://peluclass.com/study/learn/?x=1"), "https://peluclass.com");
  EXPECT_EQ(site::origin_text("http://127.0.0.1:8080/a"), "http://127.0.0.1:8080");
  EXPECT_EQ(site::origin_text("https://peluclass.com:443/"), "https://peluclass.com");
  EXPECT_EQ(site::origin_text("not an address"), "");
}

}  // namespace
}  // namespace product::testing
