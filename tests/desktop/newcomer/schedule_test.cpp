// A lesson's start is shown in the lesson's own zone beside that zone's name, never as another
// zone's time with a UTC offset.
#include <gtest/gtest.h>

#include "desktop/product/zoned_start.hpp"
#include "fixed_zone.hpp"

namespace product::testing {
namespace {

TEST(ZonedStart, TheLessonsOwnWallTimeWithoutAnOffset) {
  FixedZone computer("UTC");  // the computer elsewhere than the lesson
  struct Case {
    const char* starts;
    const char* zone;
    const char* shown;
  };
  const Case cases[] = {
      {"2030-01-01T02:00:00Z", "Asia/Shanghai", "01 月 01 日\u300010:00"},
      {"2030-01-01T10:00:00+08:00", "Asia/Shanghai", "01 月 01 日\u300010:00"},
      {"2030-07-01T23:30:00Z", "America/New_York", "07 月 01 日\u300019:30"},  // summer time
      {"2030-12-31T20:00:00Z", "Asia/Tokyo", "01 月 01 日\u300005:00"},        // the next day there
      // A zone this computer cannot read: the computer's time, with its offset to say so.
      {"2030-01-01T02:00:00Z", "Nowhere/Atlantis", "01 月 01 日\u300002:00 +00:00"},
      {"下周一", "Asia/Shanghai", "下周一"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(schedule::zoned_start_text(c.starts, c.zone), c.shown) << c.starts << " " << c.zone;
}

}  // namespace
}  // namespace product::testing
