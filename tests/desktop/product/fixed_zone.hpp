#pragma once
// The local time zone fixed for a test case, restored after it.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace product::testing {

struct FixedZone {
  explicit FixedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) kept = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~FixedZone() {
    if (kept)
      ::setenv("TZ", kept->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  FixedZone(const FixedZone&) = delete;
  FixedZone& operator=(const FixedZone&) = delete;
  std::optional<std::string> kept;
};

}  // namespace product::testing
