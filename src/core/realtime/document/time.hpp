#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// RFC 3339 instants as the document keeps them: nanosecond fractions, and the offset the text was
// written in, so that a time derived from a commit time is written back in the same offset.
namespace realtime::document {

struct Timestamp {
  std::int64_t unix_seconds = 0;  // the instant, seconds since 1970 (UTC)
  std::uint32_t nanos = 0;        // 0 to 999,999,999
  std::int32_t offset_minutes = 0;

  friend bool operator<(const Timestamp& a, const Timestamp& b) {
    return a.unix_seconds != b.unix_seconds ? a.unix_seconds < b.unix_seconds : a.nanos < b.nanos;
  }
};

// "2024-03-01T10:00:00.5+08:00", "...Z"; fraction digits beyond nine are dropped.
std::optional<Timestamp> parse_time(std::string_view text);

// Date, "T", time, a fraction only when not zero (3, 6 or 9 digits, as few as are exact) and the
// numeric offset ("+00:00", never "Z").
std::string format_time(const Timestamp& time);

Timestamp from_unix_ms(std::int64_t unix_ms);
Timestamp plus_seconds(Timestamp time, std::int64_t seconds);

// Whole milliseconds from earlier to later, the remainder dropped; 0 when not positive.
std::uint64_t whole_millis_between(const Timestamp& earlier, const Timestamp& later);

}  // namespace realtime::document
