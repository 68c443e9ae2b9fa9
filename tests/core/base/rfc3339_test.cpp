#include "core/base/rfc3339.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

namespace rfc3339 = base::rfc3339;

TEST(Rfc3339Parse, ReadsInstantsWithOffsetsAndFractions) {
  struct Case {
    const char* text;
    std::int64_t unix_ms;
    std::uint32_t nanos;
    std::int32_t offset_seconds;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0, 0},
      {"1970-01-01T00:00:00+00:00", 0, 0, 0},
      {"1970-01-01T08:00:00+08:00", 0, 0, 28'800},
      {"1969-12-31T19:00:00-05:00", 0, 0, -18'000},
      {"2024-03-01T10:00:00+08:00", 1'709'258'400'000, 0, 28'800},
      {"2024-03-01T02:00:00Z", 1'709'258'400'000, 0, 0},
      {"2024-03-01T02:00:00.1239Z", 1'709'258'400'123, 123'900'000, 0},
      {"2024-03-01T02:00:00.5z", 1'709'258'400'500, 500'000'000, 0},
      {"2024-03-01t02:00:00.000000001Z", 1'709'258'400'000, 1, 0},
      {"2024-03-01 02:00:00.999999999999Z", 1'709'258'400'999, 999'999'999, 0},
      {"2024-02-29T00:00:00Z", 1'709'164'800'000, 0, 0},  // leap year
      {"2000-02-29T00:00:00Z", 951'782'400'000, 0, 0},    // divisible by 400
      {"1969-12-31T23:59:59.5Z", -500, 500'000'000, 0},   // before 1970, floored
      {"0000-01-01T00:00:00Z", -62'167'219'200'000, 0, 0},
      {"9999-12-31T23:59:59.999Z", 253'402'300'799'999, 999'000'000, 0},
      {"2016-12-31T23:59:60Z", 1'483'228'800'000, 0, 0},  // leap second: next minute
      {"2024-03-01T10:00:00+23:59", 1'709'200'860'000, 0, 86'340},
      {"2024-03-01T10:00:00-23:59", 1'709'373'540'000, 0, -86'340},
  };
  for (const auto& c : cases) {
    const auto time = rfc3339::parse(c.text);
    ASSERT_TRUE(time.has_value()) << c.text;
    EXPECT_EQ(time->unix_ms(), c.unix_ms) << c.text;
    EXPECT_EQ(time->nanos, c.nanos) << c.text;
    EXPECT_EQ(time->offset_seconds, c.offset_seconds) << c.text;
    EXPECT_EQ(rfc3339::parse_ms(c.text), c.unix_ms) << c.text;
  }
}

TEST(Rfc3339Parse, RefusesTextsOutOfRangeOrOutOfForm) {
  const char* refused[] = {
      "",
      "2024-03-01",           // a date without a time
      "2024-03-01T10:00:00",  // no offset
      "2024-03-01T10:00Z",    // no seconds
      "2024-3-01T10:00:00Z",
      "24-03-01T10:00:00Z",
      "2024-03-01X10:00:00Z",
      "2024-03-01T10:00:00.Z",  // a point without digits
      "2024-03-01T10:00:00,5Z",
      "2024-03-01T10:00:00+0800",  // offset without a colon
      "2024-03-01T10:00:00+08",
      "2024-03-01T10:00:00+24:00",
      "2024-03-01T10:00:00+08:60",
      "2024-03-01T10:00:00Z ",
      " 2024-03-01T10:00:00Z",
      "2024-03-01T10:00:00ZZ",
      "2023-02-29T00:00:00Z",  // not a leap year
      "1900-02-29T00:00:00Z",  // divisible by 100 only
      "2024-04-31T00:00:00Z",
      "2024-00-10T00:00:00Z",
      "2024-13-10T00:00:00Z",
      "2024-01-00T00:00:00Z",
      "2024-01-32T00:00:00Z",
      "2024-01-01T24:00:00Z",
      "2024-01-01T23:60:00Z",
      "2024-01-01T23:59:61Z",
      "+2024-01-01T00:00:00Z",
      "-001-01-01T00:00:00Z",
      "2024-01-01T00:00:00UTC",
      "now",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(rfc3339::parse(text).has_value()) << text;
    EXPECT_FALSE(rfc3339::parse_ms(text).has_value()) << text;
  }
}

TEST(Rfc3339Format, FractionOnlyWhenNotZeroWithTheFewestOfThreeSixOrNineDigits) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanos;
    std::int32_t offset_seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 0, "1970-01-01T00:00:00+00:00"},
      {1'740'816'930, 123'000'000, 0, "2025-03-01T08:15:30.123+00:00"},
      {1'740'816'930, 500'000'000, 0, "2025-03-01T08:15:30.500+00:00"},
      {1'740'816'930, 123'456'700, 0, "2025-03-01T08:15:30.123456700+00:00"},
      {1'740'816'930, 123'456'000, 0, "2025-03-01T08:15:30.123456+00:00"},
      {1'740'816'930, 1, 0, "2025-03-01T08:15:30.000000001+00:00"},
      {1'709'258'400, 0, 28'800, "2024-03-01T10:00:00+08:00"},
      {1'709'258'400, 0, -34'200, "2024-02-29T16:30:00-09:30"},
      {-1, 500'000'000, 0, "1969-12-31T23:59:59.500+00:00"},
      {253'402'300'799, 0, 0, "9999-12-31T23:59:59+00:00"},
      {253'402'300'800, 0, 0, "+10000-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339::format({c.seconds, c.nanos, c.offset_seconds}), c.text) << c.text;
  }
  EXPECT_EQ(rfc3339::format_utc(1'740'816'930'123), "2025-03-01T08:15:30.123+00:00");
  EXPECT_EQ(rfc3339::format_utc(1'740'816'930'000), "2025-03-01T08:15:30+00:00");
}

TEST(Rfc3339Format, UtcWithZAndFixedDigits) {
  EXPECT_EQ(rfc3339::format_utc_ms(1'797'873'547'123), "2026-12-21T17:19:07.123Z");
  EXPECT_EQ(rfc3339::format_utc_ms(1'797'873'547'000), "2026-12-21T17:19:07.000Z");
  EXPECT_EQ(rfc3339::format_utc_ms(1'797'873'547'123, 0), "2026-12-21T17:19:07Z");
  EXPECT_EQ(rfc3339::format_utc_ms(1'797'873'547'123, 6), "2026-12-21T17:19:07.123000Z");
  EXPECT_EQ(rfc3339::format_utc_ms(-1, 3), "1969-12-31T23:59:59.999Z");
}

TEST(Rfc3339, KeepsTheOffsetThroughArithmetic) {
  // A lease end: the commit time plus 30 seconds, written in the commit time's own offset.
  const struct {
    const char* at;
    const char* end;
  } cases[] = {
      {"2024-03-01T10:00:00+08:00", "2024-03-01T10:00:30+08:00"},
      {"2024-03-01T23:59:45.5Z", "2024-03-02T00:00:15.500+00:00"},
      {"2024-02-28T23:59:45-01:00", "2024-02-29T00:00:15-01:00"},
      {"2023-12-31T23:59:59.123456789Z", "2024-01-01T00:00:29.123456789+00:00"},
  };
  for (const auto& c : cases) {
    const auto at = rfc3339::parse(c.at);
    ASSERT_TRUE(at.has_value()) << c.at;
    EXPECT_EQ(rfc3339::format(at->plus_seconds(30)), c.end) << c.at;
  }
}

TEST(Rfc3339, InstantsCompareAcrossOffsets) {
  const auto utc = rfc3339::parse("2024-03-01T02:00:00Z");
  const auto east = rfc3339::parse("2024-03-01T10:00:00+08:00");
  const auto later = rfc3339::parse("2024-03-01T10:00:00.001+08:00");
  ASSERT_TRUE(utc && east && later);
  EXPECT_EQ(*utc, *east);
  EXPECT_LT(*east, *later);
}

TEST(Rfc3339, UnixCountsSplitIntoFlooredSecondsAcrossTheWholeRange) {
  // Within one unit of the 64-bit limits the split must not overflow (the sanitizer build
  // catches it), and the millisecond count reads back exactly.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t count;
    std::int64_t seconds;
    std::uint32_t nanos;
  };
  const Case from_ms[] = {
      {kMin, -9'223'372'036'854'776, 192'000'000},
      {kMin + 1, -9'223'372'036'854'776, 193'000'000},
      {kMin + 807, -9'223'372'036'854'776, 999'000'000},
      {kMin + 808, -9'223'372'036'854'775, 0},
      {-1001, -2, 999'000'000},
      {-1000, -1, 0},
      {-1, -1, 999'000'000},
      {0, 0, 0},
      {kMax, 9'223'372'036'854'775, 807'000'000},
  };
  for (const auto& c : from_ms) {
    const auto time = rfc3339::Timestamp::from_unix_ms(c.count);
    EXPECT_EQ(time.seconds, c.seconds) << c.count;
    EXPECT_EQ(time.nanos, c.nanos) << c.count;
    EXPECT_EQ(time.unix_ms(), c.count) << c.count;
  }
  const Case from_ns[] = {
      {kMin, -9'223'372'037, 145'224'192},
      {kMin + 1, -9'223'372'037, 145'224'193},
      {kMin + 854'775'807, -9'223'372'037, 999'999'999},
      {kMin + 854'775'808, -9'223'372'036, 0},
      {-1, -1, 999'999'999},
      {kMax, 9'223'372'036, 854'775'807},
  };
  for (const auto& c : from_ns) {
    const auto time = rfc3339::Timestamp::from_unix_ns(c.count);
    EXPECT_EQ(time.seconds, c.seconds) << c.count;
    EXPECT_EQ(time.nanos, c.nanos) << c.count;
  }
}

TEST(Rfc3339, MillisecondsRoundTripOverManyDays) {
  // Instants spread over eleven centuries, before and after 1970, read back exactly.
  for (std::int64_t day = -200'000; day <= 200'000; day += 37) {
    const std::int64_t ms = day * 86'400'000 + (day % 86'400) * 1000 + 7;
    const std::string text = rfc3339::format_utc(ms);
    EXPECT_EQ(rfc3339::parse_ms(text), ms) << text;
  }
  for (const std::int64_t ns :
       {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1'740'816'930'123'456'789}}) {
    const auto time = rfc3339::Timestamp::from_unix_ns(ns);
    const auto back = rfc3339::parse(rfc3339::format(time));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, time);
  }
}

}  // namespace
