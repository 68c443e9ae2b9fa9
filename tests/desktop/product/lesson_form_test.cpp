// The lesson form's local times under pinned zones: offsets, the hours the clocks skip and
// repeat, lengths across a change and past midnight, the zone name and the form's texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "desktop/product/lesson_form.hpp"
#include "fixed_zone.hpp"

namespace product::testing {
namespace {

using namespace std::chrono;

ScheduleForm form_at(year_month_day date, int start_minute, int minutes) {
  ScheduleForm form;
  form.date = date;
  form.shown_month = date.year() / date.month() / day(1);
  form.start_minute = start_minute;
  form.duration_minutes = minutes;
  return form;
}

TEST(LessonFormTimes, LocalStartAndEndInPinnedZones) {
  struct Case {
    const char* zone;
    year_month_day date;
    int start, minutes;
    const char* starts;  // none: the start is skipped by the clocks
    const char* ends;
  };
  const Case cases[] = {
      {"Asia/Shanghai", 2025y / 3 / 14, 15 * 60, 45, "2025-03-14T15:00:00+08:00",
       "2025-03-14T15:45:00+08:00"},
      // Spring forward at 02:00: the hour is skipped.
      {"Europe/Berlin", 2025y / 3 / 30, 2 * 60 + 30, 45, nullptr, nullptr},
      // A lesson across the change keeps its length: 01:30 + 60 minutes ends at 03:30.
      {"Europe/Berlin", 2025y / 3 / 30, 90, 60, "2025-03-30T01:30:00+01:00",
       "2025-03-30T03:30:00+02:00"},
      // Fall back at 03:00: 02:30 happens twice, the earlier is taken; the end is an hour on.
      {"Europe/Berlin", 2025y / 10 / 26, 150, 60, "2025-10-26T02:30:00+02:00",
       "2025-10-26T02:30:00+01:00"},
      // Havana's midnight changes: skipped in March, repeated in November.
      {"America/Havana", 2021y / 3 / 14, 30, 45, nullptr, nullptr},
      {"America/Havana", 2021y / 11 / 7, 30, 45, "2021-11-07T00:30:00-04:00",
       "2021-11-07T00:15:00-05:00"},
      {"Asia/Tehran", 2021y / 3 / 22, 0, 45, nullptr, nullptr},
      {"Asia/Tehran", 2021y / 3 / 22, 60, 45, "2021-03-22T01:00:00+04:30",
       "2021-03-22T01:45:00+04:30"},
      // Past midnight: the end is on the next day.
      {"Asia/Shanghai", 2025y / 12 / 31, 23 * 60 + 30, 60, "2025-12-31T23:30:00+08:00",
       "2026-01-01T00:30:00+08:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.start));
    FixedZone zone(c.zone);
    const auto result = schedule::local_start_time(form_at(c.date, c.start, c.minutes));
    if (!c.starts) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "这个时间因夏令时调整不存在，请换一个开始时间");
      continue;
    }
    ASSERT_TRUE(result) << result.error();
    const Json expected = {{"startsAt", c.starts}, {"endsAt", c.ends}, {"timeZone", c.zone}};
    // The keys in this order, as the service reads them.
    EXPECT_EQ(result->dump(), expected.dump());
  }
}

TEST(LessonFormTimes, ZoneNameFromTheSettingTheFileOrTheLink) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("zone-name-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "timezone";
  const auto link = folder / "localtime";
  const auto missing = folder / "missing";
  std::filesystem::create_symlink("/usr/share/zoneinfo/America/Havana", link);
  std::ofstream(file) << "  Europe/Berlin \n";
  EXPECT_EQ(schedule::zone_name_from("Asia/Tehran", file, link), "Asia/Tehran");
  EXPECT_EQ(schedule::zone_name_from(":/usr/share/zoneinfo/Asia/Shanghai", file, link),
            "Asia/Shanghai");
  EXPECT_EQ(schedule::zone_name_from("", file, link), "Europe/Berlin");
  EXPECT_EQ(schedule::zone_name_from(nullptr, missing, link), "America/Havana");
  EXPECT_EQ(schedule::zone_name_from(nullptr, missing, missing), "UTC");
  EXPECT_EQ(schedule::zone_name_from(nullptr, missing, file), "UTC");  // not a link
  std::filesystem::remove_all(folder);
}

TEST(LessonFormTimes, MinuteDateAndSummaryTexts) {
  EXPECT_EQ(schedule::minute_of_day_text(9 * 60), "09:00");
  EXPECT_EQ(schedule::minute_of_day_text(23 * 60 + 45), "23:45");
  EXPECT_EQ(schedule::minute_of_day_text(1470), "00:30");
  EXPECT_EQ(schedule::form_date_text(2025y / 3 / 14, 2025y), "3月14日 周五");
  EXPECT_EQ(schedule::form_date_text(2027y / 1 / 4, 2025y), "2027年1月4日 周一");
  struct Case {
    int start, minutes;
    const char* summary;
  };
  const Case cases[] = {
      {23 * 60 + 30, 60, "3月14日 周五\u300023:30\u201300:30（次日）\u3000Asia/Shanghai 时间"},
      {22 * 60, 120, "3月14日 周五\u300022:00\u201300:00（次日）\u3000Asia/Shanghai 时间"},
      {22 * 60, 119, "3月14日 周五\u300022:00\u201323:59\u3000Asia/Shanghai 时间"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(schedule::form_summary_text(form_at(2025y / 3 / 14, c.start, c.minutes), 2025y,
                                          "Asia/Shanghai"),
              c.summary);
}

}  // namespace
}  // namespace product::testing
