/*
 * Converts between Unix milliseconds and the local calendar, and words the results for the page.
 * Going to local time is one call per instant; going back, local_hour tries several UTC offsets
 * and checks each result. Week steps are made on dates and only then turned into instants by
 * local_midnight, so a week with a clock change keeps its true length. An instant that cannot be
 * converted gives an empty optional or text, except in week_window, which falls back to a fixed
 * length.
 */
#include "desktop/product/students/week.hpp"

#include <array>
#include <ctime>
#include <limits>

#include "core/base/local_calendar.hpp"

namespace product::students {

namespace {

using namespace std::chrono;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kWeekMs = 7 * kDayMs;

// Floor division, so that instants before 1970 fall on the right second.
std::int64_t floor_seconds(std::int64_t ms) {
  // Division rounds toward zero, so -1 ms would give second 0; the negative remainder makes it -1.
  // An exact -1000 has no remainder and stays -1.
  return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

std::optional<std::tm> local_fields(std::int64_t unix_ms) {
  return base::local_calendar_time(floor_seconds(unix_ms));
}

year_month_day date_of(const std::tm& t) {
  // A tm counts years from 1900 and months from 0.
  return year_month_day{year{t.tm_year + 1900}, month{static_cast<unsigned>(t.tm_mon + 1)},
                        day{static_cast<unsigned>(t.tm_mday)}};
}

std::string format(const std::tm& t, const char* pattern) {
  char buf[64];
  // strftime returns 0 when the text and its terminator do not fit the 64 bytes, so the result is
  // then empty.
  const std::size_t n = std::strftime(buf, sizeof buf, pattern, &t);
  return std::string(buf, n);
}

// The instant of the date at `hour`:00 local time, the earlier of two; none when skipped.
std::optional<std::int64_t> local_hour(year_month_day date, int hour) {
  // The wanted wall time read as if it were UTC, in seconds; subtracting an offset turns it into a
  // real instant. At UTC+8 that is 28,800 seconds earlier.
  const std::int64_t naive = sys_days(date).time_since_epoch().count() * 86'400 + hour * 3'600;
  std::optional<std::int64_t> found;
  // The offsets in force around the date cover both sides of any change on that day.
  for (const std::int64_t probe : {naive - 129'600, naive, naive + 129'600}) {
    const auto around = base::local_calendar_time(probe);
    if (!around) continue;
    const std::int64_t candidate = naive - around->tm_gmtoff;
    const auto local = base::local_calendar_time(candidate);
    // Converts the candidate back and keeps it only if the same wall time comes out. An offset not
    // in force then, or an hour the clock skipped, gives a different reading and is passed over.
    if (!local || date_of(*local) != date || local->tm_hour != hour || local->tm_min != 0 ||
        local->tm_sec != 0)
      continue;
    // When clocks go back over this hour, both offsets pass the check, and the smaller instant is
    // its first occurrence.
    if (!found || candidate < *found) found = candidate;
  }
  return found;
}

}  // namespace

std::optional<year_month_day> local_date(std::int64_t unix_ms) {
  const auto t = local_fields(unix_ms);
  if (!t) return std::nullopt;
  return date_of(*t);
}

std::string short_date(std::int64_t unix_ms) {
  const auto t = local_fields(unix_ms);
  return t ? format(*t, "%m-%d") : std::string();
}

std::string local_text(std::int64_t unix_ms, const char* pattern) {
  const auto t = local_fields(unix_ms);
  return t ? format(*t, pattern) : std::string();
}

// The "-" leaves out the padding: 5 March reads "3 月 5 日" here but "03-05" in short_date.
std::string month_day_text(std::int64_t unix_ms) {
  const auto t = local_fields(unix_ms);
  return t ? format(*t, "%-m 月 %-d 日") : std::string();
}

std::optional<std::int64_t> local_midnight(year_month_day date) {
  if (!date.ok()) return std::nullopt;
  // Where a clock change skips midnight, the day starts at the first hour that exists, such as
  // 01:00.
  for (const int hour : {0, 1, 2, 3})
    if (const auto at = local_hour(date, hour)) return *at * 1000;
  // Last resort when none of the four hours exists: the offset at the naive instant is applied
  // without converting back to check.
  const std::int64_t naive = sys_days(date).time_since_epoch().count() * 86'400;
  const auto there = base::local_calendar_time(naive);
  if (!there) return std::nullopt;
  return (naive - there->tm_gmtoff) * 1000;
}

std::optional<std::int64_t> week_start(std::int64_t now_ms) {
  const auto today = local_date(now_ms);
  if (!today) return std::nullopt;
  const sys_days days(*today);
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so a Thursday goes back 3 days, a Sunday
  // 6 and a Monday none.
  return local_midnight(year_month_day{days - std::chrono::days{weekday(days).iso_encoding() - 1}});
}

// Today and tomorrow are tested before the week, so on a Sunday the next day is still "明天"
// although it belongs to another week. On a Wednesday, that week's Monday reads "周一", so days
// already past get a weekday name too.
std::string relative_lesson_time(std::int64_t unix_ms, std::int64_t now_ms) {
  const auto at = local_fields(unix_ms);
  const auto now = local_date(now_ms);
  if (!at || !now) return {};
  const std::string clock = format(*at, "%H:%M");
  const sys_days day(date_of(*at));
  const sys_days today(*now);
  if (day == today) return "今天 " + clock;
  if (day == today + std::chrono::days{1}) return "明天 " + clock;
  const sys_days monday = today - std::chrono::days{weekday(today).iso_encoding() - 1};
  if (day >= monday && day < monday + std::chrono::days{7}) {
    static constexpr std::array<const char*, 7> kNames = {"一", "二", "三", "四", "五", "六", "日"};
    return std::string("周") + kNames[weekday(day).iso_encoding() - 1] + " " + clock;
  }
  return format(*at, "%m-%d %H:%M");
}

// Takes since_ms as the start without moving it to a Monday; the end is the local midnight seven
// dates later.
WeekWindow week_window(std::int64_t since_ms) {
  const auto first = local_date(since_ms);
  std::optional<std::int64_t> end;
  if (first) end = local_midnight(year_month_day{sys_days(*first) + std::chrono::days{7}});
  if (!end) {
    // Compared by subtraction because since_ms + kWeekMs could itself overflow; near the limit the
    // end stays at the largest value.
    end = since_ms > std::numeric_limits<std::int64_t>::max() - kWeekMs
              ? std::numeric_limits<std::int64_t>::max()
              : since_ms + kWeekMs;
  }
  return WeekWindow{since_ms, *end};
}

std::optional<std::string> week_label(std::int64_t since_ms) {
  const auto first = local_fields(since_ms);
  if (!first) return std::nullopt;
  // Six days on, not seven, as the label names the last day inside the week: from 29 April it
  // reads "4 月 29 日 — 5 月 5 日".
  const year_month_day last{sys_days(date_of(*first)) + std::chrono::days{6}};
  if (!last.ok()) return std::nullopt;
  const auto text = [](year_month_day d) {
    return std::to_string(static_cast<unsigned>(d.month())) + " 月 " +
           std::to_string(static_cast<unsigned>(d.day())) + " 日";
  };
  return text(date_of(*first)) + " — " + text(last);
}

}  // namespace product::students
