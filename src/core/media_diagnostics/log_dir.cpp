/*
 * Chooses the log folder without creating it; the environment variable wins even when set to an
 * empty string, which gives an empty path.
 */
#include "core/media_diagnostics/log_dir.hpp"

#include <cstdlib>

#include "core/base/data_folders.hpp"

namespace media_diagnostics {

std::optional<std::filesystem::path> log_dir() {
  if (const char* dir = std::getenv("WEXA_LOG_DIR")) return std::filesystem::path(dir);
  auto local = base::data_folders::local_app_data_dir();
  if (!local) return std::nullopt;
  return base::data_folders::join_folder(*local, "Wexa Classroom/Logs");
}

}  // namespace media_diagnostics
