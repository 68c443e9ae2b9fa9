/*
 * Turns times, dates, lengths and teachers' names into the short Chinese texts that pages show,
 * and sums or groups held classes. Timestamps are first converted to local dates, and a value that
 * can't be converted gives an empty text, no value or a fixed fallback instead of an error. The
 * functions keep no state, so they can be called in any order.
 */
#include "desktop/product/date_texts.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/base/utf8.hpp"

namespace product {

using namespace std::chrono;

namespace {

std::string number(auto n) {
  return std::to_string(static_cast<long long>(n));
}

}  // namespace

std::string minutes_text(std::int64_t ms) {
  // Far from the 64-bit ends; a length this long is no lesson anyway.
  const std::int64_t clamped = std::clamp<std::int64_t>(ms, -(1LL << 60), 1LL << 60);
  // Half a minute is added before the division, so 89,999 ms gives 1 and 90,000 ms gives 2;
  // anything below two, negative lengths included, shows as 1.
  const std::int64_t minutes = (clamped + 30000) / 60000;
  return number(minutes < 2 ? 1 : minutes) + " 分钟";
}

std::string weekday_text(year_month_day date) {
  return "周" + std::string(weekday_name(date));
}

std::string month_day_weekday_text(year_month_day date) {
  return number(static_cast<unsigned>(date.month())) + "月" +
         number(static_cast<unsigned>(date.day())) + "日 " + weekday_text(date);
}

std::string date_text(year_month_day date) {
  return number(static_cast<int>(date.year())) + "年" +
         number(static_cast<unsigned>(date.month())) + "月" +
         number(static_cast<unsigned>(date.day())) + "日";
}

std::string teacher_display_name(const std::string& name) {
  // An empty name stays empty, so that the title never stands alone; a name already ending in it
  // gets no second one.
  return name.empty() || name.ends_with("老师") ? name : name + " 老师";
}

bool has_text(const std::optional<std::string>& text) {
  return text && !base::utf8::trim_white_space(*text).empty();
}

std::string local_day_with(std::optional<std::int64_t> at, const char* suffix) {
  const auto local = at ? local_time_of_ms(*at) : std::nullopt;
  if (!local) return {};
  // tm_mon counts from zero, hence the one added.
  return number(local->fields.tm_mon + 1) + "月" + number(local->fields.tm_mday) + "日" + suffix;
}

std::string course_teacher_line(const model::service::Profile* profile,
                                std::string_view course_id) {
  if (!profile) return "";
  const auto course =
      std::ranges::find(profile->courses, course_id, &model::service::StudyCourse::id);
  if (course == profile->courses.end()) return "";
  std::vector<std::string> names;
  for (const model::service::Person& teacher : course->teachers)
    names.push_back(teacher_display_name(teacher.display_name));
  return join_with_dots(names);
}

std::string duration_text(std::int64_t ms) {
  // Rounded without overflow near the 64-bit end: the half second is added to the remainder.
  const std::int64_t seconds = std::max<std::int64_t>(1, ms / 1000 + (ms % 1000 >= 500 ? 1 : 0));
  // The bound matches the rounding: 59,499 ms reads 59 秒, while 59,500 ms rounds to 60 seconds and
  // reads 1 分 0 秒.
  if (ms < 59'500) return number(seconds) + " 秒";
  return number(seconds / 60) + " 分 " + number(seconds % 60) + " 秒";
}

std::optional<year_month_day> read_day(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  // Exactly three conversions must succeed; a fourth means that something follows the day, so
  // "2024-05-01T08" is refused.
  if (std::sscanf(text->c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  const year_month_day date{year{y}, month{m}, day{d}};
  // The scan accepts 2024-02-30; this calendar check drops it.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<std::string> day_word(year_month_day date, year_month_day reference) {
  const auto days = (sys_days(date) - sys_days(reference)).count();
  if (days == 0) return "今天";
  if (days == 1) return "明天";
  // Up to six days ahead a weekday names one day; the seventh would repeat today's. Past days get
  // no word.
  if (days >= 2 && days <= 6) return weekday_text(date);
  return std::nullopt;
}

std::vector<std::pair<year_month_day, std::vector<model::service::HeldClass>>> group_by_month(
    const std::vector<model::service::HeldClass>& classes) {
  std::vector<std::pair<year_month_day, std::vector<model::service::HeldClass>>> groups;
  for (const model::service::HeldClass& held : classes) {
    const auto local = ms_to_local_date(held.started_at);
    const year_month_day date = local ? local->date() : year_month_day{year{1970}, January, day{1}};
    const year_month_day key{date.year(), date.month(), day{1}};
    // Only the last group is compared, so classes of one month must be adjacent in the input or
    // the month appears twice. A start without a local date counts as January 1970.
    if (groups.empty() || groups.back().first != key)
      groups.emplace_back(key, std::vector<model::service::HeldClass>{});
    groups.back().second.push_back(held);
  }
  return groups;
}

std::int64_t recorded_length_ms(const model::service::HeldClass& held) {
  std::int64_t total = 0;
  for (const model::service::Recording& r : held.recordings) {
    // Recordings without a URL add nothing; the time test also keeps the unsigned difference below
    // from wrapping.
    if (!r.url || r.ended_at <= r.started_at) continue;
    // Taken unsigned: the service's times span the whole 64-bit range.
    const std::uint64_t length =
        static_cast<std::uint64_t>(r.ended_at) - static_cast<std::uint64_t>(r.started_at);
    // Adding no more than the room left makes the total stop at INT64_MAX instead of overflowing.
    const std::uint64_t room = static_cast<std::uint64_t>(INT64_MAX - total);
    total += static_cast<std::int64_t>(std::min(length, room));
  }
  return total;
}

namespace family {

std::optional<std::string> age_text(year_month_day birth, year_month_day reference,
                                    bool with_months) {
  int months = (12 * static_cast<int>(reference.year()) +
                static_cast<int>(static_cast<unsigned>(reference.month()))) -
               (12 * static_cast<int>(birth.year()) +
                static_cast<int>(static_cast<unsigned>(birth.month())));
  // From 2018-05-20 to 2024-03-10 the months differ by 70; the 10th comes before the 20th, so 69
  // are complete: 5 years and 9 months.
  if (reference.day() < birth.day()) --months;
  if (months < 0) return std::nullopt;
  const int years = months / 12, rest = months % 12;
  if (with_months && rest > 0) return number(years) + " 岁 " + number(rest) + " 个月";
  return number(years) + " 岁";
}

std::string teacher_names(const model::service::Profile& profile) {
  std::vector<std::string> names;
  for (const model::service::StudyCourse& course : profile.courses)
    for (const model::service::Person& teacher : course.teachers) {
      std::string text = teacher_display_name(teacher.display_name);
      // A teacher of several courses is listed once. The shown texts are compared, so two people
      // with the same text share one entry.
      if (std::ranges::find(names, text) == names.end()) names.push_back(std::move(text));
    }
  return join_with_dots(names);
}

}  // namespace family

}  // namespace product
