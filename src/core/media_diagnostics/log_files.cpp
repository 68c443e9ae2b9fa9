/*
 * Recognises log files by name alone, without checking that the entry is a regular file, and
 * creates the empty state memory.
 */
#include "core/media_diagnostics/log_files.hpp"

namespace media_diagnostics {

std::optional<std::filesystem::path> is_log_file(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  // The comparison is case-sensitive: "a.jsonl" matches, "a.JSONL" does not.
  if (name.compare(dot + 1, std::string::npos, "jsonl") != 0) return std::nullopt;
  return entry.path();
}

MediaStateMemory MediaStateMemory::make() {
  return MediaStateMemory{base::json::Json(nullptr), std::chrono::steady_clock::now()};
}

}  // namespace media_diagnostics
