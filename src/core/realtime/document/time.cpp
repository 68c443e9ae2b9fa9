/*
 * Converts between RFC 3339 text, Unix milliseconds and Timestamp, and does small arithmetic on
 * instants. parse_time checks the fields, turns the local date into a day count and subtracts the
 * offset to reach UTC; format_time adds the offset back and runs the inverse date conversion.
 * Divisions that may meet times before 1970 are corrected to round down, since C++ rounds toward
 * zero.
 */
#include "core/realtime/document/time.hpp"

#include <fmt/format.h>

namespace realtime::document {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. For 1970-01-01 this gives year 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil: day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
// day 1 of month 1, and the year is raised by one to 1970.
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool leap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; parse_time tests it first.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool digits(std::string_view text, std::size_t pos, std::size_t count, unsigned& out) {
  // On failure out may hold a partial number and must not be used.
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

}  // namespace

std::optional<Timestamp> parse_time(std::string_view text) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test must come before the direct indexing; from there on the bytes up to 18 exist.
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, hour) || text[13] != ':' ||
      !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // A second of 60 is refused, so leap seconds do not parse.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t count = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    // Scales to nanoseconds: ".5" reads as 5 and is multiplied by ten eight times, giving
    // 500,000,000.
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
  }
  // An offset is required; a time without one has no known instant.
  if (pos >= text.size()) return std::nullopt;
  std::int32_t offset = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    unsigned oh = 0, om = 0;
    if (!digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    // "-05:30" becomes -330 minutes.
    offset = static_cast<std::int32_t>(oh * 60 + om) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const std::int64_t local =
      days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  // 10:00 at +08:00 has an offset of 480, so 28,800 seconds come off and the instant is 02:00 UTC.
  return Timestamp{local - static_cast<std::int64_t>(offset) * 60, nanos, offset};
}

std::string format_time(const Timestamp& time) {
  const std::int64_t local =
      time.unix_seconds + static_cast<std::int64_t>(time.offset_minutes) * 60;
  std::int64_t days = local / 86400;
  std::int64_t rest = local % 86400;
  // One second before 1970 gives a rest of -1, which becomes 86,399 on day -1:
  // 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const Civil date = civil_from_days(days);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month,
                                 date.day, rest / 3600, rest / 60 % 60, rest % 60);
  if (time.nanos != 0) {
    if (time.nanos % 1'000'000 == 0) {
      text += fmt::format(".{:03}", time.nanos / 1'000'000);
    } else if (time.nanos % 1000 == 0) {
      text += fmt::format(".{:06}", time.nanos / 1000);
    } else {
      text += fmt::format(".{:09}", time.nanos);
    }
  }
  // The sign is written apart from the size, because -30 / 60 is 0 and would lose it.
  const std::int32_t offset = time.offset_minutes < 0 ? -time.offset_minutes : time.offset_minutes;
  text +=
      fmt::format("{}{:02}:{:02}", time.offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

Timestamp from_unix_ms(std::int64_t unix_ms) {
  std::int64_t seconds = unix_ms / 1000;
  std::int64_t millis = unix_ms % 1000;
  // Keeps nanos positive: -1 ms becomes second -1 plus 999 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  return Timestamp{seconds, static_cast<std::uint32_t>(millis) * 1'000'000u, 0};
}

Timestamp plus_seconds(Timestamp time, std::int64_t seconds) {
  time.unix_seconds += seconds;
  return time;
}

std::uint64_t whole_millis_between(const Timestamp& earlier, const Timestamp& later) {
  if (!(earlier < later)) return 0;
  // Seconds apart fit easily in milliseconds; the nanosecond difference is within ±1 s.
  std::int64_t millis = (later.unix_seconds - earlier.unix_seconds) * 1000;
  const std::int64_t nanos =
      static_cast<std::int64_t>(later.nanos) - static_cast<std::int64_t>(earlier.nanos);
  // A negative difference is rounded away from zero so that the total rounds down: from 0 s + 1 ns
  // to 1 s is 1000 - 1 = 999 ms.
  millis += nanos >= 0 ? nanos / 1'000'000 : -((-nanos + 999'999) / 1'000'000);
  return static_cast<std::uint64_t>(millis);
}

}  // namespace realtime::document
