#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

// The logging facade. Records carry a target naming the module ("core::control::auth"); a
// threshold per target prefix decides which records reach the sink. The desktop installs its own
// sink; until then warnings and errors go to standard error. Usable from any thread.
namespace base::log {

enum class Level { trace, debug, info, warn, error };

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR".
std::string_view level_name(Level level);

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
  std::int64_t unix_ms;  // when the record was written
};

// A sink is called on the writing thread, possibly from several threads at once; it must be
// thread-safe. It may itself write log records.
using Sink = std::function<void(const Record&)>;

// Replaces the sink; an empty function restores the default one.
void set_sink(Sink sink);
// The default sink: warnings and errors as one line each on standard error.
void write_to_stderr(const Record& record);

// Records of `target_prefix` (a target or a module above it, "core::control" covering
// "core::control::auth") below `level` are dropped; the longest matching prefix counts. The empty
// prefix sets the threshold for all other targets (info unless changed).
void set_level(std::string_view target_prefix, Level level);
// Forgets every threshold set with set_level.
void reset_levels();
bool enabled(Level level, std::string_view target);

void write(Level level, std::string_view target, std::string_view message);

template <class... A>
void emit(Level level, std::string_view target, fmt::format_string<A...> format, A&&... args) {
  if (!enabled(level, target)) return;
  write(level, target, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> format, A&&... args) {
  emit(Level::trace, target, format, std::forward<A>(args)...);
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> format, A&&... args) {
  emit(Level::debug, target, format, std::forward<A>(args)...);
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> format, A&&... args) {
  emit(Level::info, target, format, std::forward<A>(args)...);
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> format, A&&... args) {
  emit(Level::warn, target, format, std::forward<A>(args)...);
}
template <class... A>
void error(std::string_view target, fmt::format_string<A...> format, A&&... args) {
  emit(Level::error, target, format, std::forward<A>(args)...);
}

}  // namespace base::log
