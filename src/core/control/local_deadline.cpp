#include "core/control/local_deadline.hpp"

#include <limits>

#include "core/base/rfc3339.hpp"

namespace control {

std::int64_t local_deadline(std::string_view earlier, std::string_view later,
                            const base::Clock& clock) {
  const std::int64_t now = clock.steady_ms();
  const auto a = base::rfc3339::parse_ms(earlier);
  const auto b = base::rfc3339::parse_ms(later);
  if (!a || !b || *b < *a) return now;
  // b − a cannot overflow for parsed times, but now − that can.
  const std::int64_t elapsed = *b - *a;
  if (now < std::numeric_limits<std::int64_t>::min() + elapsed) return now;
  return now - elapsed;
}

}  // namespace control
