/*
 * Filters log records by target and hands those that pass to the installed sink, or to standard
 * error when there is none. Thresholds and sink share one process-wide registry: logging threads
 * lock it shared, the setters exclusively. write() copies the sink's shared pointer under the lock
 * and calls it afterwards, so a sink replaced meanwhile lives until that call returns.
 */
#include "core/base/log.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"

namespace base::log {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::shared_ptr<const Sink> sink;                  // null: the default sink
  std::map<std::string, Level, std::less<>> levels;  // target prefix -> threshold
};

// Built on first use, which C++ makes thread-safe, so code that logs during static initialization
// finds it ready.
Registry& registry() {
  static Registry instance;
  return instance;
}

constexpr Level kDefaultLevel = Level::info;

// Whether `prefix` covers `target`: equal, or a module above it ("a::b" covers "a::b::c" but not
// "a::bc").
bool covers(std::string_view prefix, std::string_view target) {
  // Needed apart from the "::" test below, which an empty prefix would fail for a target such as
  // "a".
  if (prefix.empty()) return true;
  if (!target.starts_with(prefix)) return false;
  return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::trace:
      return "TRACE";
    case Level::debug:
      return "DEBUG";
    case Level::info:
      return "INFO";
    case Level::warn:
      return "WARN";
    case Level::error:
      return "ERROR";
  }
  return "?";
}

void set_sink(Sink sink) {
  // Wrapped before locking, so the exclusive section only swaps a pointer.
  auto shared = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::unique_lock lock(registry().mutex);
  registry().sink = std::move(shared);
}

void write_to_stderr(const Record& record) {
  // A floor of its own: lowering a threshold to debug still shows no debug lines here.
  if (record.level < Level::warn) return;
  const std::string line = fmt::format("{} {} {}: {}\n", rfc3339::format_utc_ms(record.unix_ms),
                                       level_name(record.level), record.target, record.message);
  // One write per line so that lines from several threads do not interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void set_level(std::string_view target_prefix, Level level) {
  std::unique_lock lock(registry().mutex);
  registry().levels.insert_or_assign(std::string(target_prefix), level);
}

void reset_levels() {
  std::unique_lock lock(registry().mutex);
  registry().levels.clear();
}

bool enabled(Level level, std::string_view target) {
  std::shared_lock lock(registry().mutex);
  Level threshold = kDefaultLevel;
  std::size_t matched = 0;
  bool found = false;
  for (const auto& [prefix, prefix_level] : registry().levels) {
    // With "a" at warn and "a::b" at debug, "a::b::c" gets debug, since length 4 beats 1; the
    // empty prefix, length 0, yields to every other match.
    if (covers(prefix, target) && (!found || prefix.size() >= matched)) {
      threshold = prefix_level;
      matched = prefix.size();
      found = true;
    }
  }
  return level >= threshold;
}

void write(Level level, std::string_view target, std::string_view message) {
  // emit() has already asked this to save the formatting; direct callers of write() rely on it
  // here.
  if (!enabled(level, target)) return;
  std::shared_ptr<const Sink> sink;
  {
    std::shared_lock lock(registry().mutex);
    sink = registry().sink;
  }
  // The sink runs outside the lock: it may be slow, and it may log.
  const Record record{level, target, message, system_clock().unix_ms()};
  if (sink) {
    (*sink)(record);
  } else {
    write_to_stderr(record);
  }
}

}  // namespace base::log
