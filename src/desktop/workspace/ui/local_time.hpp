#pragma once
// A service time as a short text in the computer's local time.
#include <cstdint>
#include <string>

namespace workspace::ui {

// `ms`: milliseconds since 1970-01-01 00:00:00 UTC (a negative time falls into the second
// before it); `pattern`: a strftime pattern the caller's code holds. Empty for a time no local
// date can hold.
std::string format_local_time(std::int64_t ms, const char* pattern);

}  // namespace workspace::ui
