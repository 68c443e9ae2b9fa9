#pragma once
// An instant as the computer's local date and time: the one conversion every page's times go
// through, so every page agrees on which instants have a date.
#include <cstdint>
#include <ctime>
#include <optional>

namespace base {

// The years a date is written in (those of std::chrono::year); an instant whose UTC or local
// date falls outside them has no date.
inline constexpr int kFirstCalendarYear = -32767;
inline constexpr int kLastCalendarYear = 32767;

// The local fields (the zone's offset at that instant), or none for an instant the calendar
// does not hold.
std::optional<std::tm> local_calendar_time(std::int64_t unix_seconds);

}  // namespace base
