/*
 * Checks which folders the client picks for logs, saved login, caches and recovery files under
 * given environment variables. Each test sets or clears variables through scoped objects and then
 * asks for the folders, so the lookups must read the environment at the time of the call. Within a
 * test, a later object overrides an earlier one for the same variable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/control/data_folders.hpp"
#include "core/media_diagnostics/log_dir.hpp"
#include "temp_folder.hpp"

namespace {

TEST(DataFolders, LogFolder) {
  ScopedEnv log("WEXA_LOG_DIR", "/var/tmp/pelu-logs");
  ScopedEnv local("LOCALAPPDATA", "/data/local");
  // The explicit log folder is used as it stands, while the fallback adds two folders of its own.
  EXPECT_EQ(media_diagnostics::log_dir().value(), "/var/tmp/pelu-logs");
  ScopedEnv no_log("WEXA_LOG_DIR", std::nullopt);
  EXPECT_EQ(media_diagnostics::log_dir().value(), "/data/local/Wexa Classroom/Logs");
  EXPECT_EQ(control::saved_login_dir().value(), "/data/local/PeluClass/login");
}

TEST(DataFolders, LocalApplicationDataFallsBackToXdgThenHome) {
  ScopedEnv no_log("WEXA_LOG_DIR", std::nullopt);
  ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
  ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(control::saved_login_dir().value(), "/xdg/PeluClass/login");
  ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", "/home/ling/");
  EXPECT_EQ(media_diagnostics::log_dir().value(), "/home/ling/.local/share/Wexa Classroom/Logs");
  ScopedEnv no_home("HOME", std::nullopt);
  // With no variable left these two give no value, unlike the cache and recovery folders, which
  // can still use the temporary folder.
  EXPECT_FALSE(media_diagnostics::log_dir());
  EXPECT_FALSE(control::saved_login_dir());
}

TEST(DataFolders, HomeFolders) {
  ScopedEnv home("HOME", "/home/ling/");
  EXPECT_EQ(control::courseware_cache_dir(), "/home/ling/.peluclass/courseware");
  EXPECT_EQ(control::menus_cache_dir(), "/home/ling/.peluclass/menus");
  EXPECT_EQ(control::recovery_dir(), "/home/ling/.peluclass/classroom-recovery");
  ScopedEnv no_home("HOME", std::nullopt);
  ScopedEnv tmp("TMPDIR", "/scratch");
  // The user id keeps users of one machine apart: id 1000 gets /scratch/peluclass-1000.
  const std::string user_folder = "/scratch/peluclass-" + std::to_string(getuid());
  EXPECT_EQ(control::menus_cache_dir(), user_folder + "/.peluclass/menus");
}

// An empty or relative folder variable is ignored: the client's files never land in whatever
// folder it was started from.
TEST(DataFolders, EmptyOrRelativeFolderVariablesAreIgnored) {
  ScopedEnv no_log("WEXA_LOG_DIR", std::nullopt);
  ScopedEnv tmp("TMPDIR", "/scratch");
  const std::string user_folder = "/scratch/peluclass-" + std::to_string(getuid());
  for (const char* bad : {"", "data", "./data"}) {
    SCOPED_TRACE(bad);
    ScopedEnv local("LOCALAPPDATA", bad);
    ScopedEnv xdg("XDG_DATA_HOME", bad);
    {
      ScopedEnv home("HOME", "/home/ling");
      EXPECT_EQ(media_diagnostics::log_dir().value(),
                "/home/ling/.local/share/Wexa Classroom/Logs");
    }
    ScopedEnv home("HOME", bad);
    EXPECT_FALSE(media_diagnostics::log_dir());
    EXPECT_FALSE(control::saved_login_dir());
    EXPECT_EQ(control::recovery_dir(), user_folder + "/.peluclass/classroom-recovery");
  }
}

}  // namespace
