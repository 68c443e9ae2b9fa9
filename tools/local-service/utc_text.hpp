#pragma once
// Instants written in UTC with strftime patterns, for the answers that carry times.
#include <ctime>
#include <string>

namespace local_service {

// `seconds` since the epoch in UTC through `format` ("%Y-%m-%dT%H:%M:%SZ" and the like).
std::string utc_text(std::time_t seconds, const char* format);

}  // namespace local_service
