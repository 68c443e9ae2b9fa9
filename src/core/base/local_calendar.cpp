/*
 * Breaks an instant into local date fields through the C library, and gives none when its UTC or
 * its local year falls outside the calendar.
 */
#include "core/base/local_calendar.hpp"

namespace base {
namespace {

bool in_calendar(const std::tm& fields) {
  const long year = static_cast<long>(fields.tm_year) + 1900;
  return year >= kFirstCalendarYear && year <= kLastCalendarYear;
}

}  // namespace

std::optional<std::tm> local_calendar_time(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  // Where time_t is narrower than 64 bits, the cast could turn a far instant into another date.
  if (static_cast<std::int64_t>(t) != unix_seconds) return std::nullopt;
  std::tm utc{};
  std::tm local{};
  if (!::gmtime_r(&t, &utc) || !in_calendar(utc)) return std::nullopt;
  if (!::localtime_r(&t, &local) || !in_calendar(local)) return std::nullopt;
  return local;
}

}  // namespace base
