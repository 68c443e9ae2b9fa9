// A test run writes nothing into the home of whoever runs it: every test sees a scratch home and
// scratch XDG folders, and what Qt keeps for itself lands there.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool inside(const fs::path& path, const fs::path& folder) {
  const auto p = fs::weakly_canonical(path).string();
  const auto f = fs::weakly_canonical(folder).string();
  return p == f || p.starts_with(f + "/");
}

TEST(ScratchHome, HomeAndXdgFoldersAreScratchFolders) {
  const std::string home = env("HOME");
  ASSERT_FALSE(home.empty());
  ASSERT_TRUE(fs::is_directory(home));
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  EXPECT_NE(fs::weakly_canonical(home), fs::weakly_canonical(user->pw_dir));
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::string folder = env(name);
    ASSERT_FALSE(folder.empty()) << name;
    EXPECT_TRUE(fs::is_directory(folder)) << name;
    EXPECT_TRUE(inside(folder, home)) << name << " = " << folder;
  }
  // Qt refuses a runtime folder that others may enter.
  struct stat info {};
  ASSERT_EQ(stat(env("XDG_RUNTIME_DIR").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
}

TEST(ScratchHome, QtWritesItsSettingsIntoTheScratchHome) {
  const std::string home = env("HOME");
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // Run outside the launcher, the test writes nothing.
  ASSERT_FALSE(home.empty());
  ASSERT_NE(fs::weakly_canonical(home), fs::weakly_canonical(user->pw_dir));
  for (const auto location :
       {QStandardPaths::GenericConfigLocation, QStandardPaths::AppDataLocation,
        QStandardPaths::CacheLocation, QStandardPaths::RuntimeLocation}) {
    const std::string path = QStandardPaths::writableLocation(location).toStdString();
    EXPECT_TRUE(inside(path, home)) << path;
  }
  // Where the file dialogs keep their history.
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  ASSERT_TRUE(inside(settings.fileName().toStdString(), home)) << settings.fileName().toStdString();
  settings.setValue(QStringLiteral("scratch-home-test"), 1);
  settings.sync();
  EXPECT_EQ(settings.status(), QSettings::NoError);
}

}  // namespace
