#pragma once
// The times the product pages show, in the computer's own time zone: a local time of an
// instant, the signed-in user's upcoming lessons, the week, lesson time texts, ranges,
// countdowns and the " · " joins. Pure functions of their inputs; "now" is passed in.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/account_data.hpp"

namespace product {

// An instant with its local calendar fields (the zone's offset at that instant).
struct LocalTime {
  std::int64_t unix_seconds = 0;
  std::uint32_t nanos = 0;
  std::tm fields{};

  std::chrono::year_month_day date() const;
};

// The one conversion every page uses: none for an instant the local calendar cannot hold.
std::optional<LocalTime> local_time(std::int64_t unix_seconds, std::uint32_t nanos = 0);
std::optional<LocalTime> local_time_of_ms(std::int64_t unix_ms);
// strftime with the C library's patterns ("%-m", "%-d" included); "" when nothing fits.
std::string format_local(const LocalTime& time, const char* pattern);

// "一" … "日", Monday first.
std::string_view weekday_name(std::chrono::year_month_day date);

// Scheduled lessons whose end reads and is later than now, by start (an unreadable start
// first), equal starts in list order; none without a signed-in user.
std::vector<const control::Lesson*> upcoming_lessons(std::span<const control::Lesson> lessons,
                                                     bool signed_in, std::int64_t now_unix_ms);

// "{} – {}" of the two "%H:%M" times.
std::string time_range_text(const LocalTime& start, const LocalTime& end);
// The range, led by the day word ("明天", "周三") or the month-day-weekday text unless the start
// is on the reference's date.
std::string lesson_time_with_day(const LocalTime& start, const LocalTime& end,
                                 const LocalTime& reference);
// "正在上课" once started, else minutes, hours or days to go.
std::string starts_in_text(const LocalTime& start, const LocalTime& reference);

// The present, non-empty parts joined by " · ".
std::string join_with_dots(std::optional<std::string_view> a, std::optional<std::string_view> b);
std::string join_with_dots(std::optional<std::string_view> a, std::optional<std::string_view> b,
                           std::optional<std::string_view> c);
std::string join_with_dots(std::span<const std::string> parts);

namespace home {

// Monday of the week of the local date of now.
std::chrono::year_month_day start_of_week(std::int64_t now_unix_ms);
std::optional<LocalTime> parse_local_time(std::string_view rfc3339);
// "周三 09:30" inside this week (past days too), "6 月 9 日 08:05" otherwise; the text itself
// when it does not read.
std::string format_lesson_time(std::string_view starts_at, std::int64_t now_unix_ms);

}  // namespace home

}  // namespace product
