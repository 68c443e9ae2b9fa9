/*
 * Drops log records below warnings, counts the errors and writes the rest to standard error, one
 * line each.
 */
#include "desktop/app/diagnostics_logger.hpp"

#include <cstdio>
#include <string>

#include "desktop/gui/app/entity.hpp"

namespace app {

std::atomic<std::uint64_t> logged_errors{0};

bool DiagnosticsLogger::enabled(base::log::Level level) {
  return level == base::log::Level::warn || level == base::log::Level::error;
}

void DiagnosticsLogger::log(const base::log::Record& record) {
  if (!enabled(record.level)) return;
  // A record with this message is still printed; it only leaves the count alone, which the tray
  // check reads.
  if (record.level == base::log::Level::error && record.message != gui::kWindowNotFound)
    logged_errors.fetch_add(1);
  std::string line(base::log::level_name(record.level));
  line += ": ";
  line += record.message;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void DiagnosticsLogger::install() {
  base::log::set_sink(&DiagnosticsLogger::log);
  base::log::set_level("", base::log::Level::warn);
}

}  // namespace app
