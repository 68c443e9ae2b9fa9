#include "desktop/product/lesson_start_text.hpp"

#include <cstdio>
#include <cstdlib>

#include "desktop/product/lesson_times.hpp"

namespace product {

std::string utc_offset_text(long offset_seconds) {
  // Zone offsets stay within a day.
  const int minutes = static_cast<int>(std::labs(offset_seconds) / 60 % (24 * 60));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_seconds < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

std::string format_lesson_start(std::string_view starts_at) {
  const auto start = home::parse_local_time(starts_at);
  if (!start) return std::string(starts_at);
  // glibc's strftime knows no "%:z"; the offset is written here.
  return format_local(*start, "%m 月 %d 日\u3000%H:%M ") + utc_offset_text(start->fields.tm_gmtoff);
}

}  // namespace product
