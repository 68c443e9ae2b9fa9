#pragma once
// A moment the service named, moved onto this machine's monotonic clock: how long ago it was is
// taken from the service's own two times, never from comparing clocks.
#include <cstdint>
#include <string_view>

#include "core/base/clock.hpp"

namespace control {

// now − (later − earlier) in monotonic ms, for two RFC 3339 times; now when either does not
// read, when later is before earlier, or when the result cannot be held.
std::int64_t local_deadline(std::string_view earlier, std::string_view later,
                            const base::Clock& clock);

}  // namespace control
