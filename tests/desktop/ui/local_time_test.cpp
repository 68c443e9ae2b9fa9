// Service times as local texts, under time zones given as POSIX rules (no zone database needed).
#include <gtest/gtest.h>

#include "../product/fixed_zone.hpp"
#include "desktop/workspace/ui/local_time.hpp"

namespace {

TEST(LocalTime, FloorSecondsZoneOffsetsAndTheOutOfRange) {
  struct Case {
    const char* tz;
    std::int64_t ms;
    const char* pattern;
    const char* want;
  };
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
