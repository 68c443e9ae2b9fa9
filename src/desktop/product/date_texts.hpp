#pragma once
// Chinese date and length texts of the product pages, and the service's millisecond times read
// as local dates.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/service/profile.hpp"
#include "desktop/product/lesson_times.hpp"

namespace product {

// "{} 分钟", half a minute rounded up, at least 1.
std::string minutes_text(std::int64_t ms);
// A teacher's name with " 老师" unless empty or already ending in "老师".
std::string teacher_display_name(const std::string& name);
// True when the text is present and holds more than white space.
bool has_text(const std::optional<std::string>& text);
// The local "{}月{}日" of the time followed by the suffix; "" without a time or outside the
// calendar.
std::string local_day_with(std::optional<std::int64_t> at, const char* suffix);
// A video's length: "{} 秒" below 59.5 s, else "{} 分 {} 秒"; whole seconds rounded, at least 1.
std::string duration_text(std::int64_t ms);
// "周五".
std::string weekday_text(std::chrono::year_month_day date);
// "3月14日 周五".
std::string month_day_weekday_text(std::chrono::year_month_day date);
// "2025年3月14日", the year always written.
std::string date_text(std::chrono::year_month_day date);
// A "%Y-%m-%d" date of the student's file; none for another form or a day no calendar holds.
std::optional<std::chrono::year_month_day> read_day(const std::optional<std::string>& text);
// "今天", "明天", the weekday 2 to 6 days ahead; none otherwise.
std::optional<std::string> day_word(std::chrono::year_month_day date,
                                    std::chrono::year_month_day reference);
// The teachers of the profile's course, "{} 老师" unless the name already ends so, joined by
// " · "; "" without a profile or that course.
std::string course_teacher_line(const model::service::Profile* profile, std::string_view course_id);
// Floored to the second; none outside the local calendar.
inline std::optional<LocalTime> ms_to_local_date(std::int64_t unix_ms) {
  return local_time_of_ms(unix_ms);
}
// Neighbouring classes of one local month share a group, keyed by the month's first day; the
// list is not sorted.
std::vector<std::pair<std::chrono::year_month_day, std::vector<model::service::HeldClass>>>
group_by_month(const std::vector<model::service::HeldClass>& classes);
// The positive lengths of the recordings that can be played.
std::int64_t recorded_length_ms(const model::service::HeldClass& held);

namespace family {

// "5 岁 9 个月" (months only with the flag and when some are left), "5 岁"; none when born
// after the reference.
std::optional<std::string> age_text(std::chrono::year_month_day birth,
                                    std::chrono::year_month_day reference, bool with_months);
// Every teacher of the profile's courses once, in course order, "{} 老师" unless the name already
// ends so, joined by " · "; "" without teachers.
std::string teacher_names(const model::service::Profile& profile);

}  // namespace family

}  // namespace product
