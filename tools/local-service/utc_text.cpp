/*
 * Formats an instant in UTC; gmtime_r fills a local struct, not a shared one.
 */
#include "utc_text.hpp"

namespace local_service {

std::string utc_text(std::time_t seconds, const char* format) {
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

}  // namespace local_service
