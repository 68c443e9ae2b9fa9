#pragma once
// A lesson's start as the course lists show it, with the local offset written out.
#include <string>
#include <string_view>

namespace product {

// "+08:00", "-03:30": the offset east of UTC in seconds, as RFC 3339 writes it.
std::string utc_offset_text(long offset_seconds);

// "%m 月 %d 日　%H:%M %:z" in local time; the text itself when it does not read as RFC 3339.
std::string format_lesson_start(std::string_view starts_at);

}  // namespace product
