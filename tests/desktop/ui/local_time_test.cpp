// Service times as local texts, under time zones given as POSIX rules (no zone database needed).
#include <gtest/gtest.h>

#include "../product/fixed_zone.hpp"
#include "desktop/workspace/ui/local_time.hpp"

namespace {

// Both tests set a zone through FixedZone before formatting, so the expected texts do not depend
// on the machine's own zone. The first covers millisecond times with a pattern, the second covers
// times that arrive as text. POSIX rules count the offset westward: CST-8 lies eight hours east of
// UTC, so 0 ms prints 08:00.
TEST(LocalTime, FloorSecondsZoneOffsetsAndTheOutOfRange) {
  struct Case {
    const char* tz;
    std::int64_t ms;
    const char* pattern;
    const char* want;
  };
  // Seconds are floored, not cut towards zero: -1001 ms is second -2, hence 23:59:58. A time too
  // large for the calendar gives empty text in either direction.
  const Case cases[] = {
      {"CST-8", 0, "%m-%d %H:%M", "01-01 08:00"},
      // A negative time falls into the second before it.
      {"UTC0", -1, "%Y-%m-%d %H:%M:%S", "1969-12-31 23:59:59"},
      {"CST-8", -1, "%Y-%m-%d %H:%M:%S", "1970-01-01 07:59:59"},
      {"UTC0", -1000, "%H:%M:%S", "23:59:59"},
      {"UTC0", -1001, "%H:%M:%S", "23:59:58"},
      {"CST-8", std::int64_t{1} << 62, "%m-%d", ""},
      {"CST-8", -(std::int64_t{1} << 62), "%m-%d", ""},
      // Daylight saving: the offset at that instant (2024-07-01 and 2024-01-15, 12:00 UTC).
      {"EST5EDT,M3.2.0,M11.1.0", 1'719'835'200'000, "%H:%M", "08:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1'705'320'000'000, "%H:%M", "07:00"},
  };
  for (const Case& c : cases) {
    product::testing::FixedZone zone(c.tz);
    EXPECT_EQ(workspace::ui::format_local_time(c.ms, c.pattern), c.want) << c.tz << " " << c.ms;
  }
}

}  // namespace

#include "desktop/workspace/ui/time_label.hpp"

namespace {

TEST(TimeLabel, DateAndClockOfTextAtEightHoursEast) {
  product::testing::FixedZone zone("CST-8");
  using workspace::ui::time_label::clock_of_text;
  using workspace::ui::time_label::date;
  EXPECT_EQ(date("2025-03-04T01:02:00Z"), "03 月 04 日\u300009:02 +08:00");
  EXPECT_EQ(date("2025-03-04 01:02"), "2025-03-04 01:02");
  struct Case {
    nlohmann::ordered_json value;
    const char* want;
  };
  // 23:30 at -01:00 is 00:30 UTC on the next day, so 08:30 here. Other text, a number and null
  // give empty text.
  const Case cases[] = {{"2025-03-04T01:02:00Z", "09:02"},
                        {"2025-03-04T23:30:00-01:00", "08:30"},
                        {"上午", ""},
                        {1741050120, ""},
                        {nullptr, ""}};
  for (const Case& c : cases) EXPECT_EQ(clock_of_text(c.value), c.want) << c.value.dump();
}

}  // namespace
