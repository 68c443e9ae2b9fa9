/*
 * Formats a millisecond time by reducing it to whole seconds and then to local calendar fields.
 */
#include "desktop/workspace/ui/local_time.hpp"

#include "core/base/local_calendar.hpp"

namespace workspace::ui {

std::string format_local_time(std::int64_t ms, const char* pattern) {
  std::int64_t seconds = ms / 1000;
  // Division truncates toward zero, so -1 ms gives 0 and must step down to -1, while -1000 ms is
  // already exact.
  if (ms % 1000 < 0) --seconds;
  const auto local = base::local_calendar_time(seconds);
  if (!local) return {};
  char out[128];
  const std::size_t n = std::strftime(out, sizeof out, pattern, &*local);
  return std::string(out, n);
}

}  // namespace workspace::ui
