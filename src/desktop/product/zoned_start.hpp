#pragma once
// A lesson's start as the schedule shows it beside the lesson's zone name: the wall time in that
// zone, with no UTC offset (the zone's name already says where).
#include <string>
#include <string_view>

namespace product::schedule {

// "%m 月 %d 日　%H:%M" of an RFC 3339 time in the zone `zone` (an IANA name); a zone this
// computer does not know falls back to the computer's own time with its offset; any other
// text is returned unchanged.
std::string zoned_start_text(std::string_view rfc3339, const std::string& zone);

}  // namespace product::schedule
