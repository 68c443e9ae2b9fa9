#pragma once
// The process's log sink: warnings and errors on standard error, errors counted.
#include <atomic>
#include <cstdint>

#include "core/base/log.hpp"

namespace app {

// Error records seen by the sink, other than "window not found".
extern std::atomic<std::uint64_t> logged_errors;

struct DiagnosticsLogger {
  static bool enabled(base::log::Level level);
  static void log(const base::log::Record& record);
  // Once per process; the threshold becomes warnings.
  static void install();
};

}  // namespace app
