#pragma once
// Whose live ink and live text the room accepts, and when a media grant is renewed.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "core/base/json.hpp"

namespace workspace::room {

// Vendor user id -> participant "version" of every bound participant who is "present" and may
// write on the board; a "version" that is not an unsigned 64-bit decimal text adds nothing.
std::map<std::string, std::uint64_t> live_writers(const base::json::Json& snapshot);

using SystemTime = std::chrono::system_clock::time_point;
// Half the time left while under two minutes remain, else a minute from now; never before now.
SystemTime grant_refresh_at(SystemTime expires_at, SystemTime now);

}  // namespace workspace::room
