#pragma once
#include <filesystem>
#include <optional>

namespace media_diagnostics {

// WEXA_LOG_DIR itself when defined; else "Wexa Classroom/Logs" in the local application-data
// folder; else none. Read afresh on every call.
std::optional<std::filesystem::path> log_dir();

}  // namespace media_diagnostics
