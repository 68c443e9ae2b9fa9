/*
 * Keeps one small text per key in a folder, as a file named by the key's hash. Loading, saving and
 * clearing each derive the path from the key again, so they agree on the file without an index. No
 * file stays open between calls, and failures come back as a kind and a message. Without a folder
 * all three fail, rather than acting as if nothing were saved.
 */
#include "core/control/login_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/digest.hpp"
#include "core/base/fd.hpp"
#include "core/base/private_file.hpp"

namespace control {
namespace {

IoError other(std::string message) {
  return {"Other", std::move(message)};
}
IoError from_errno(int error, const std::string& what) {
  return {io_error_kind(error), what + ": " + std::strerror(error)};
}

using base::Fd;

}  // namespace

// Values not listed become "Other", the kind this store also gives its own refusals, so there only
// the message tells them apart.
std::string io_error_kind(int error) {
  switch (error) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EEXIST:
      return "AlreadyExists";
    case EINTR:
      return "Interrupted";
    case ENOSPC:
      return "StorageFull";
    case EROFS:
      return "ReadOnlyFilesystem";
    case EISDIR:
      return "IsADirectory";
    case ENOTDIR:
      return "NotADirectory";
    case ELOOP:
      return "FilesystemLoop";
    case EINVAL:
      return "InvalidInput";
    default:
      return "Other";
  }
}

// Hashing keeps characters such as '/' in a key out of the path and fixes the name's length: 64
// hex digits plus ".json" make 69 characters.
std::string LoginStore::file_name(std::string_view key) {
  return base::hex_lower(base::sha256(key)) + ".json";
}

std::expected<std::optional<std::string>, IoError> LoginStore::load(std::string_view key) const {
  if (!folder_) return std::unexpected(other("User data directory unavailable"));
  const std::filesystem::path path = *folder_ / file_name(key);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A missing file is a success holding nothing, unlike an empty file, which yields an empty
    // string.
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(from_errno(errno, "cannot inspect " + path.string()));
  }
  // Anything but a plain file (a link, a folder, a pipe that would block) is refused.
  if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxBytes))
    return std::unexpected(other("Invalid login file"));
  // O_NOFOLLOW refuses a link put in place after the lstat, and O_NONBLOCK keeps open from waiting
  // if the path has since become a pipe.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP) return std::unexpected(other("Invalid login file"));
    return std::unexpected(from_errno(errno, "cannot open " + path.string()));
  }
  // Looks at the opened file itself, since the path may have named another one when lstat ran.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected(other("Invalid login file"));
  // The spare byte reveals a file that grew after the size check: 32768 bytes read are accepted,
  // 32769 are too large.
  std::string data(kMaxBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < data.size()) {
    const ssize_t n = ::read(fd.get(), data.data() + filled, data.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(from_errno(errno, "cannot read " + path.string()));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kMaxBytes) return std::unexpected(other("Login file too large"));
  data.resize(filled);
  return std::optional<std::string>(std::move(data));
}

std::expected<void, IoError> LoginStore::save(std::string_view key, std::string_view data) const {
  if (data.size() > kMaxBytes) return std::unexpected(other("Login file too large"));
  if (!folder_) return std::unexpected(other("User data directory unavailable"));
  const std::string target = file_name(key);
  auto saved = base::replace_file(*folder_, target, data);
  if (saved) return {};
  // Taken from the result, so the lstat below cannot change the reported cause by setting errno.
  const int error = saved.error().error;
  switch (saved.error().step) {
    case base::SaveStep::Folder: {
      // A link or a plain file in the folder's own place, else a folder that cannot be made.
      struct stat info {};
      if (::lstat(folder_->c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return std::unexpected(other("Invalid login directory"));
      return std::unexpected(from_errno(error, "cannot create " + folder_->string()));
    }
    case base::SaveStep::Create:
      return std::unexpected(from_errno(error, "cannot create a file in " + folder_->string()));
    case base::SaveStep::Write:
    case base::SaveStep::Flush:
      return std::unexpected(from_errno(error, "cannot write in " + folder_->string()));
    case base::SaveStep::Rename:
      break;
  }
  return std::unexpected(from_errno(error, "cannot replace " + (*folder_ / target).string()));
}

std::expected<void, IoError> LoginStore::clear(std::string_view key) const {
  if (!folder_) return std::unexpected(other("User data directory unavailable"));
  const std::filesystem::path path = *folder_ / file_name(key);
  // Clearing is repeatable: a file already gone counts as removed. unlink takes away a link
  // itself, not what it points to.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(from_errno(errno, "cannot remove " + path.string()));
  return {};
}

}  // namespace control
