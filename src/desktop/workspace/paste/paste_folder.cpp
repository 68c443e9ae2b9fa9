/*
 * Stores pasted bytes on disk in folders made with mode 0700. save_pasted_bytes first makes or
 * checks the root, then clears stale entries, then writes the file into a fresh folder of its own,
 * so pastes with equal file names do not collide. mkdir makes one level only, so the parent of the
 * root must exist already; private_temp_folder provides such a parent. Failures come back as short
 * strings.
 */
#include "desktop/workspace/paste/paste_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include "core/base/private_file.hpp"
#include "core/base/uuid.hpp"

namespace workspace::paste {

namespace fs = std::filesystem;

namespace {

// lstat describes a link itself and not its target, so a link to a folder fails S_ISDIR. On
// success `info` also serves the callers, which read the mode and the modification time from it.
bool is_own_folder(const fs::path& path, struct stat& info) {
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// A folder only this user can enter: made 0700 when missing, refused when it is a link or not
// ours, tightened to 0700 when it is ours but open to others.
std::expected<void, std::string> ensure_private_folder(const fs::path& path) {
  // EEXIST is let through because the checks below decide whether what is already there will do.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected("mkdir");
  struct stat info {};
  if (!is_own_folder(path, info)) return std::unexpected("not a private folder");
  // 077 selects the group and other bits: 0755 leaves 055 and leads to chmod, 0700 leaves 0 and
  // needs nothing.
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    return std::unexpected("not a private folder");
  return {};
}

}  // namespace

std::expected<fs::path, std::string> private_temp_folder() {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) return std::unexpected(error.message());
  const fs::path folder = temp / ("peluclass-" + std::to_string(::geteuid()));
  if (auto made = ensure_private_folder(folder); !made) return std::unexpected(made.error());
  return folder;
}

void remove_old_paste_folders(const fs::path& paste_root,
                              std::chrono::system_clock::time_point now) {
  std::error_code error;
  fs::directory_iterator it(paste_root, error);
  if (error) return;
  for (const auto& entry : it) {
    struct stat info {};
    if (!is_own_folder(entry.path(), info)) continue;
    const auto modified = std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds{info.st_mtim.tv_sec} +
            std::chrono::nanoseconds{info.st_mtim.tv_nsec})};
    // An entry exactly 24 hours old stays, and so does one dated after `now`.
    if (modified > now || now - modified <= kPasteFolderAge) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);  // removes links inside, never what they point at
  }
}

std::expected<fs::path, std::string> save_pasted_bytes(const fs::path& paste_root,
                                                       std::string_view file_name,
                                                       std::string_view bytes,
                                                       std::chrono::system_clock::time_point now) {
  if (auto made = ensure_private_folder(paste_root); !made) return std::unexpected(made.error());
  remove_old_paste_folders(paste_root, now);
  const fs::path folder = paste_root / base::Uuid::new_v4().to_string();
  // Unlike for the root, EEXIST is an error here: the file must land in a folder this very call
  // made.
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected("mkdir");
  const fs::path path = folder / fs::path(std::u8string(file_name.begin(), file_name.end()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("open");
  const bool written = base::write_all(fd, bytes);
  // close can be the first call to report a failed write, so its result counts too. The file is
  // unlinked before rmdir, which removes only empty folders.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
    return std::unexpected("write");
  }
  return path;
}

}  // namespace workspace::paste
