/*
 * Replaces whole files by way of a temporary file and reads small ones under a size limit.
 * replace_file() makes the folders, fills and flushes a randomly named file beside the target and
 * renames it into place, so the target's name leads to the old content or the new, not to a
 * half-written file. read_small_file() judges the file through its open descriptor before reading
 * it.
 */
#include "core/base/private_file.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/base/fd.hpp"
#include "core/base/sodium.hpp"

namespace base {
namespace {

// Makes each leading part in turn: "a/b" tries "a", then "a/b". EEXIST also passes for something
// that is not a folder; the next mkdir or the caller's O_DIRECTORY open then fails on it.
bool make_folders(const std::filesystem::path& path) {
  std::filesystem::path partial;
  for (const auto& part : path) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string temp_name() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  ensure_sodium();
  std::string name = ".tmp";
  // The array's size counts its closing zero byte, so one less leaves the 62 characters to pick
  // from.
  for (int i = 0; i < 6; ++i) name += alphabet[randombytes_uniform(sizeof alphabet - 1)];
  return name;
}

}  // namespace

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take fewer bytes than offered; the rest goes out in the next round.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::expected<void, SaveFailure> replace_file(const std::filesystem::path& folder,
                                              std::string_view name, std::string_view data,
                                              const std::function<void()>& before_rename) {
  // Reads errno when called, so no other call may come between the failing one and this.
  const auto failed = [](SaveStep step) { return std::unexpected(SaveFailure{step, errno}); };
  if (!make_folders(folder)) return failed(SaveStep::Folder);
  // Work relative to the opened folder, so that it cannot be swapped for a link meanwhile.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) return failed(SaveStep::Folder);
  std::string temp;
  int temp_fd = -1;
  // A name already taken (EEXIST) leads to another draw; any other error ends the attempt.
  while (temp_fd < 0) {
    temp = temp_name();
    temp_fd = ::openat(dir.get(), temp.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (temp_fd < 0 && errno != EEXIST) return failed(SaveStep::Create);
  }
  Fd file(temp_fd);
  const auto abandon = [&](SaveStep step) {
    // Saved first, because unlinkat() may overwrite the errno that is to be reported.
    const int error = errno;
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return std::unexpected(SaveFailure{step, error});
  };
  if (!write_all(file.get(), data)) return abandon(SaveStep::Write);
  // Both must succeed before the rename: a full disk or a network file system may report a lost
  // write only here.
  if (::fsync(file.get()) != 0 || ::close(file.release()) != 0) return abandon(SaveStep::Flush);
  if (before_rename) before_rename();
  const std::string target(name);
  if (::renameat(dir.get(), temp.c_str(), dir.get(), target.c_str()) != 0)
    return abandon(SaveStep::Rename);
  return {};
}

std::expected<std::string, ReadFailure> read_small_file(const std::filesystem::path& path,
                                                        std::size_t max_bytes) {
  // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the S_ISREG test then
  // refuses the pipe.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::unexpected(ReadFailure::Missing);
    // The error O_NOFOLLOW gives when the last part of the path is a link.
    if (errno == ELOOP) return std::unexpected(ReadFailure::NotPlainFile);
    return std::unexpected(ReadFailure::Io);
  }
  struct stat info {};
  // Asked of the descriptor, not the path, so the file checked is the file read even if the name
  // is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(ReadFailure::Io);
  if (!S_ISREG(info.st_mode)) return std::unexpected(ReadFailure::NotPlainFile);
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes)
    return std::unexpected(ReadFailure::TooLarge);
  // One byte past the size shows a file that grew meanwhile; it is not read as it was.
  std::string data(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  while (filled < data.size()) {
    const ssize_t n = ::read(fd.get(), data.data() + filled, data.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadFailure::Io);
    }
    // The usual end: a 10-byte file has an 11-byte buffer, fills 10 and then reads 0. A file that
    // shrank also ends here and is returned shorter.
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > static_cast<std::size_t>(info.st_size)) return std::unexpected(ReadFailure::Io);
  data.resize(filled);
  return data;
}

}  // namespace base
