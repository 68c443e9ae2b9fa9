#pragma once
// The one line per goal that every bench program prints after its table.
#include <cstdio>
#include <string_view>

namespace bench {

// lower_is_better: met when measured <= target; otherwise met when measured >= target.
inline void print_goal(std::string_view name, double measured, double target,
                       bool lower_is_better) {
  const bool met = lower_is_better ? measured <= target : measured >= target;
  std::printf("GOAL %.*s %.4g %g %s\n", static_cast<int>(name.size()), name.data(), measured,
              target, met ? "met" : "missed");
  std::fflush(stdout);
}

}  // namespace bench
