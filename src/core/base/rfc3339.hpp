#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// RFC 3339 date-time text ("2024-03-01T10:00:00.5+08:00") to and from Unix time.
namespace base::rfc3339 {

// One instant together with the UTC offset it is (or is to be) written in.
struct Timestamp {
  std::int64_t seconds = 0;         // Unix seconds (UTC), floored
  std::uint32_t nanos = 0;          // 0 to 999,999,999, added to seconds
  std::int32_t offset_seconds = 0;  // east of UTC; +08:00 is 28,800

  static Timestamp from_unix_ms(std::int64_t unix_ms, std::int32_t offset_seconds = 0);
  static Timestamp from_unix_ns(std::int64_t unix_ns, std::int32_t offset_seconds = 0);
  // Whole milliseconds since 1970 (further fraction digits are dropped, towards the past).
  std::int64_t unix_ms() const;
  // The same instant plus whole seconds, in the same offset.
  Timestamp plus_seconds(std::int64_t delta) const;

  // Compared as instants; the offset plays no part.
  friend bool operator==(const Timestamp& a, const Timestamp& b) {
    return a.seconds == b.seconds && a.nanos == b.nanos;
  }
  friend auto operator<=>(const Timestamp& a, const Timestamp& b) {
    if (auto c = a.seconds <=> b.seconds; c != 0) return c;
    return a.nanos <=> b.nanos;
  }
};

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)". "T" may also be "t" or a space, "Z"
// also "z"; the fraction has one or more digits, of which the first nine count; a second of 60
// (a leap second) counts as the first second of the next minute; offsets run to ±23:59. Dates
// that do not exist (2023-02-29), values out of range and any other text give nothing.
std::optional<Timestamp> parse(std::string_view text);
// As parse, giving Unix milliseconds.
std::optional<std::int64_t> parse_ms(std::string_view text);

// The text form this client writes: the date and time in the timestamp's offset, the fraction
// only when it is not zero, with 3, 6 or 9 digits (the fewest that show it exactly), and a
// numeric offset, "+00:00" for UTC (never "Z"). Years outside 0000-9999 are written with a sign
// and at least five digits, a form that parse refuses.
std::string format(const Timestamp& time);
// format() of a UTC instant given in Unix milliseconds: "2025-03-01T08:15:30.123+00:00".
std::string format_utc(std::int64_t unix_ms);
// UTC with the letter Z and exactly `fraction_digits` (0 to 9, clamped) fraction digits:
// "2026-12-21T17:12:27.123Z".
std::string format_utc_ms(std::int64_t unix_ms, int fraction_digits = 3);

}  // namespace base::rfc3339
