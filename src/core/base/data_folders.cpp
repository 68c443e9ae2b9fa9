/*
 * Builds folder paths by joining text onto environment values, without touching the disk. Each
 * variable except WEXA_RECORDING_DIR goes through folder_env, so an unusable value falls through
 * to the next choice just as a missing one does. The cache and recovery folders hang off home_dir,
 * which has a last resort and so always yields a path, while the login and recordings folders can
 * come back as none.
 */
#include "core/base/data_folders.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace base::data_folders {
namespace {

std::optional<std::string> env(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

// A folder variable counts only when it names an absolute path: an empty or relative one would
// put the client's files in whatever folder it was started from.
std::optional<std::string> folder_env(const char* name) {
  auto value = env(name);
  if (!value || !value->starts_with('/')) return std::nullopt;
  return value;
}

}  // namespace

std::filesystem::path join_folder(const std::filesystem::path& base, std::string_view relative) {
  std::string text = base.native();
  // A base of "/" with "a" gives "/a", not "//a"; an empty base leaves the relative part as it is.
  if (!text.empty() && text.back() != '/') text += '/';
  text += relative;
  return text;
}

std::optional<std::filesystem::path> local_app_data_dir() {
  if (auto value = folder_env("LOCALAPPDATA")) return std::filesystem::path(*value);
  if (auto value = folder_env("XDG_DATA_HOME")) return std::filesystem::path(*value);
  if (auto home = folder_env("HOME")) return join_folder(*home, ".local/share");
  return std::nullopt;
}

std::filesystem::path home_dir() {
  if (auto home = folder_env("HOME")) return std::filesystem::path(*home);
  const std::filesystem::path temp = folder_env("TMPDIR").value_or("/tmp");
  // The user id keeps accounts sharing one temporary folder apart: user 1000 gets
  // /tmp/peluclass-1000.
  return join_folder(temp, "peluclass-" + std::to_string(::getuid()));
}

std::optional<std::filesystem::path> saved_login_dir() {
  auto base = local_app_data_dir();
  if (!base) return std::nullopt;
  return join_folder(*base, "PeluClass/login");
}

std::filesystem::path courseware_cache_dir() {
  return join_folder(home_dir(), ".peluclass/courseware");
}
std::filesystem::path menus_cache_dir() {
  return join_folder(home_dir(), ".peluclass/menus");
}
std::filesystem::path recovery_dir() {
  return join_folder(home_dir(), ".peluclass/classroom-recovery");
}

std::optional<std::filesystem::path> recordings_dir(std::span<const std::string> arguments) {
  // Read before the arguments, so an explicit folder wins even in a smoke run.
  if (auto folder = env("WEXA_RECORDING_DIR")) return std::filesystem::path(*folder);
  for (const auto& argument : arguments)
    if (argument == "--smoke" || argument.ends_with("-smoke")) return std::nullopt;
  // Does not use home_dir, so recordings never land in the temporary folder.
  auto home = folder_env("HOME");
  if (!home) home = folder_env("USERPROFILE");
  if (!home) return std::nullopt;
  return join_folder(*home, ".peluclass/recordings");
}

}  // namespace base::data_folders
