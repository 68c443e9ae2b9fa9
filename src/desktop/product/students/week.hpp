#pragma once
// The students screens' dates in the computer's time zone: a calendar date's local midnight,
// the start and end of the study week, and the short texts of lesson times. Instants are
// signed milliseconds since the Unix epoch; "now" is passed in.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace product::students {

// The local date of the instant; none outside the calendar.
std::optional<std::chrono::year_month_day> local_date(std::int64_t unix_ms);
// "%m-%d" of the instant in local time; "" outside the calendar.
std::string short_date(std::int64_t unix_ms);

// The first of 00:00, 01:00, 02:00, 03:00 of the date that the zone has (the earlier instant
// of a repeated one); else 00:00 UTC of the date with the offset in force then.
std::optional<std::int64_t> local_midnight(std::chrono::year_month_day date);
// Monday 00:00 of the week that holds `now_ms`; none outside the calendar.
std::optional<std::int64_t> week_start(std::int64_t now_ms);

// "今天 09:05", "明天 23:59", "周三 10:00" inside this week (past days too), else
// "%m-%d %H:%M"; "" outside the calendar.
std::string relative_lesson_time(std::int64_t unix_ms, std::int64_t now_ms);

// The study week of a roster: from its `since` to the next local Monday midnight.
struct WeekWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;  // exclusive
  bool holds(std::int64_t at) const { return at >= start && at < end; }
};
// The end is the local midnight seven days after the start's date, or `since` + 7 × 24 h when
// `since` has no date.
WeekWindow week_window(std::int64_t since_ms);
// "{} — {}" of the first and seventh day as "%-m 月 %-d 日"; none outside the calendar.
std::optional<std::string> week_label(std::int64_t since_ms);
// The instant in local time by a strftime pattern; "" outside the calendar.
std::string local_text(std::int64_t unix_ms, const char* pattern);
// "%-m 月 %-d 日" of the instant's local date; "" outside the calendar.
std::string month_day_text(std::int64_t unix_ms);

}  // namespace product::students
