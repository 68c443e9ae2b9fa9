/*
 * Turns RFC 3339 text and millisecond clock values into local calendar times, and builds the
 * lesson texts from them. Decisions about order, such as whether a lesson has ended or begun,
 * compare UTC seconds and nanoseconds; dates and clock texts come from the tm fields that
 * local_time attaches. Parsing or conversion that fails travels as an empty optional, and each
 * caller picks its own fallback. The week and day counts work on calendar dates, so a day of 23 or
 * 25 hours does not shift them.
 */
#include "desktop/product/lesson_times.hpp"

#include <time.h>

#include <algorithm>

#include "core/base/local_calendar.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/product/date_texts.hpp"

namespace product {

namespace {

using namespace std::chrono;

// The defaulted comparison goes member by member, so seconds must stay declared before nanos, and
// nanos below one second, for the order to be that of time.
struct Instant {
  std::int64_t seconds;
  std::uint32_t nanos;
  auto operator<=>(const Instant&) const = default;
};

std::optional<Instant> instant_of(std::string_view text) {
  const auto parsed = base::rfc3339::parse(text);
  if (!parsed) return std::nullopt;
  return Instant{parsed->seconds, parsed->nanos};
}

Instant instant_of_ms(std::int64_t unix_ms) {
  // Floored, so that a time before 1970 keeps its millisecond part positive.
  std::int64_t seconds = unix_ms / 1000, rest = unix_ms % 1000;
  // Division truncates toward zero: -1500 ms gives -1 and -500, which becomes -2 s and 500 ms, the
  // same instant with a part that fits the unsigned nanos.
  if (rest < 0) {
    --seconds;
    rest += 1000;
  }
  return Instant{seconds, static_cast<std::uint32_t>(rest * 1'000'000)};
}

// Signed: negative when `to` is the earlier date.
int days_between(year_month_day from, year_month_day to) {
  return static_cast<int>((sys_days(to) - sys_days(from)).count());
}

}  // namespace

year_month_day LocalTime::date() const {
  // tm counts years from 1900 and months from 0, while the day of the month already starts at 1.
  return year_month_day{year{fields.tm_year + 1900},
                        month{static_cast<unsigned>(fields.tm_mon + 1)},
                        day{static_cast<unsigned>(fields.tm_mday)}};
}

std::optional<LocalTime> local_time(std::int64_t unix_seconds, std::uint32_t nanos) {
  auto fields = base::local_calendar_time(unix_seconds);
  if (!fields) return std::nullopt;
  return LocalTime{unix_seconds, nanos, *fields};
}

std::optional<LocalTime> local_time_of_ms(std::int64_t unix_ms) {
  const Instant at = instant_of_ms(unix_ms);
  return local_time(at.seconds, at.nanos);
}

std::string format_local(const LocalTime& time, const char* pattern) {
  char buf[128];
  // strftime returns 0 when the text and its terminator exceed the buffer, whose content is then
  // unspecified; building from the length n yields "" in that case.
  const std::size_t n = std::strftime(buf, sizeof buf, pattern, &time.fields);
  return std::string(buf, n);
}

std::string_view weekday_name(year_month_day date) {
  static constexpr std::string_view kNames[] = {"一", "二", "三", "四", "五", "六", "日"};
  // iso_encoding runs from 1 for Monday to 7 for Sunday, hence the shift to index 0 to 6.
  return kNames[weekday(sys_days(date)).iso_encoding() - 1];
}

// The pointers refer into `lessons`, so that storage must outlive the result and stay unmoved.
std::vector<const control::Lesson*> upcoming_lessons(std::span<const control::Lesson> lessons,
                                                     bool signed_in, std::int64_t now_unix_ms) {
  std::vector<const control::Lesson*> kept;
  if (!signed_in) return kept;
  const Instant now = instant_of_ms(now_unix_ms);
  // Each start read once; an unreadable one (none) sorts before every readable one.
  std::vector<std::pair<std::optional<Instant>, const control::Lesson*>> keyed;
  for (const control::Lesson& lesson : lessons) {
    if (lesson.status != "scheduled") continue;
    const auto ends = instant_of(lesson.ends_at);
    // A lesson already in progress stays, since the start is not tested; one that ends exactly now
    // is dropped, as is one whose end does not read.
    if (ends && *ends > now) keyed.emplace_back(instant_of(lesson.starts_at), &lesson);
  }
  std::ranges::stable_sort(keyed, {}, [](const auto& k) { return k.first; });
  kept.reserve(keyed.size());
  for (const auto& k : keyed) kept.push_back(k.second);
  return kept;
}

std::string time_range_text(const LocalTime& start, const LocalTime& end) {
  return format_local(start, "%H:%M") + " \u2013 " + format_local(end, "%H:%M");
}

std::string lesson_time_with_day(const LocalTime& start, const LocalTime& end,
                                 const LocalTime& reference) {
  const std::string range = time_range_text(start, end);
  // Only the start's date counts: a lesson running past midnight still shows a bare range on the
  // day it begins.
  if (start.date() == reference.date()) return range;
  std::string label =
      day_word(start.date(), reference.date()).value_or(month_day_weekday_text(start.date()));
  return label + " " + range;
}

std::string starts_in_text(const LocalTime& start, const LocalTime& reference) {
  const Instant s{start.unix_seconds, start.nanos}, r{reference.unix_seconds, reference.nanos};
  if (s <= r) return "正在上课";
  // Whole seconds to go; a start under one second ahead counts as 0.
  std::int64_t seconds = s.seconds - r.seconds;
  // Borrows a second when the fractions require it: from 9.9 s to 10.2 s the seconds differ by 1,
  // yet no whole second is left.
  if (s.nanos < r.nanos) --seconds;
  // Counts the begun minute as a full one, and the limits below follow from that: 3539 s gives 59
  // minutes, 3540 s gives 60 and so 1 hour, 86340 s gives 1440 and so 1 day. Hours and days are
  // cut down, not rounded.
  const std::int64_t minutes = seconds / 60 + 1;
  if (seconds < 3540) return "还有 " + std::to_string(minutes) + " 分钟开始";
  if (seconds < 86340) return "还有 " + std::to_string(minutes / 60) + " 小时开始";
  return "还有 " + std::to_string(minutes / 1440) + " 天开始";
}

std::string join_with_dots(std::span<const std::string> parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // Tested against the output, not the position, so skipped leading parts leave no separator in
    // front.
    if (!out.empty()) out += " \u00B7 ";
    out += part;
  }
  return out;
}

std::string join_with_dots(std::optional<std::string_view> a, std::optional<std::string_view> b,
                           std::optional<std::string_view> c) {
  std::vector<std::string> parts;
  for (const auto& part : {a, b, c})
    if (part) parts.emplace_back(*part);
  return join_with_dots(parts);
}

std::string join_with_dots(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  return join_with_dots(a, b, std::nullopt);
}

namespace home {

year_month_day start_of_week(std::int64_t now_unix_ms) {
  const auto now = local_time_of_ms(now_unix_ms);
  // The calendar holds every instant a clock gives; the epoch is the answer of last resort.
  const year_month_day today = now ? now->date() : year_month_day{year{1970}, January, day{1}};
  const sys_days days(today);
  // Steps back on the day count, which crosses month and year ends: a Wednesday (3) goes back 2
  // days, a Monday none.
  return year_month_day{days - std::chrono::days{weekday(days).iso_encoding() - 1}};
}

std::optional<LocalTime> parse_local_time(std::string_view rfc3339) {
  const auto at = instant_of(rfc3339);
  if (!at) return std::nullopt;
  return local_time(at->seconds, at->nanos);
}

std::string format_lesson_time(std::string_view starts_at, std::int64_t now_unix_ms) {
  const auto t = parse_local_time(starts_at);
  if (!t) return std::string(starts_at);
  const year_month_day week = start_of_week(now_unix_ms);
  const int offset = days_between(week, t->date());
  // Days 0 to 6 from Monday are this week. On a Monday, yesterday has offset -1 and therefore
  // shows as a date.
  if (offset >= 0 && offset < 7)
    return "周" + std::string(weekday_name(t->date())) + " " + format_local(*t, "%H:%M");
  return format_local(*t, "%-m 月 %-d 日 %H:%M");
}

}  // namespace home

}  // namespace product
