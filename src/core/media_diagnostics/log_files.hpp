#pragma once
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/base/json.hpp"

namespace media_diagnostics {

// A diagnostics log of the log folder: a file name whose extension is exactly "jsonl" (a name
// whose only "." is its first character has no extension). Gives the entry's path.
std::optional<std::filesystem::path> is_log_file(const std::filesystem::directory_entry& entry);

// The last media state recorded for one media session, and when it was recorded.
struct MediaStateMemory {
  base::json::Json last_state;  // null until the first record
  std::chrono::steady_clock::time_point last_at;

  // A memory with no state yet, stamped now.
  static MediaStateMemory make();
};

}  // namespace media_diagnostics
