#pragma once
// The times the schedule shows: a lesson's start with its date and offset, and a bare clock
// time, both in the computer's local time zone.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace workspace::ui::time_label {

// "%m 月 %d 日　%H:%M %:z" of an RFC 3339 time; any other text is returned unchanged.
std::string date(std::string_view rfc3339);
// "%H:%M" of an RFC 3339 time; any other text is returned unchanged.
std::string clock(std::string_view rfc3339);
// The clock time of a JSON text holding an RFC 3339 time; empty for anything else.
std::string clock_of_text(const nlohmann::ordered_json& value);

}  // namespace workspace::ui::time_label
