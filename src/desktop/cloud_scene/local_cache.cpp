/*
 * Writes downloaded bytes into new files in a per-process folder and ties each file's life to a
 * shared owner that deletes it. A shared PDF first reserves its size in the budget, is then
 * written, and finally goes through the same page check as a PDF read from the user's disk; a
 * video is only written and wrapped. Folders are told apart as live or dead by a file lock, which
 * the kernel drops when its process ends, so leftovers of a crash can be swept by a later process.
 */
#include "desktop/cloud_scene/local_cache.hpp"

#include "core/base/private_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace cloud_scene {
namespace fs = std::filesystem;
namespace {

// Six characters drawn from 62. The name may repeat, so callers rely on exclusive creation and try
// again. The engine is per thread and needs no lock.
std::string random_part() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  // Both bounds are inclusive: index 61 is the last digit, 62 would be the terminating zero.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string out;
  for (int i = 0; i < 6; ++i) out.push_back(kChars[pick(engine)]);
  return out;
}

struct NewFile {
  int fd = -1;
  fs::path path;
};

// Never opens what is there already, nor follows a link planted under the name.
std::optional<NewFile> create_new(std::string_view prefix, std::string_view suffix) {
  auto folder = private_cache_folder();
  if (!folder) return std::nullopt;
  for (int attempt = 0; attempt < 64; ++attempt) {
    fs::path path = *folder / (std::string(prefix) + random_part() + std::string(suffix));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return NewFile{fd, std::move(path)};
    // Only a taken name is worth another try; other errors end the attempts.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  return base::write_all(
      fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// The error code overload keeps a failed removal from throwing out of the destructor.
CachedVideo::~CachedVideo() {
  std::error_code ec;
  fs::remove(path_, ec);
}

// Compares by subtraction so the sum can't overflow; testing `size` against the limit first keeps
// the subtraction from wrapping. With a limit of 100 and 70 held, 30 fits and 31 is refused. When
// another thread changes the total in between, the exchange reloads `held` and the check runs
// again.
bool PdfBudget::reserve(std::uint64_t size) {
  std::uint64_t held = used_.load();
  do {
    if (size > limit_ || held > limit_ - size) return false;
  } while (!used_.compare_exchange_weak(held, held + size));
  return true;
}

PdfBudget& pdf_budget() {
  static PdfBudget budget;
  return budget;
}

namespace {

// A folder that is ours alone: made 0700 when new, else a real directory of this user, 0700.
std::expected<fs::path, std::string> own_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected("mkdir");
  struct stat st {};
  // Another user's folder, or a link, under our name is not ours to write into.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return std::unexpected("cache folder not private");
  // Reached only for a real directory of this user; one left at 0755, say, is tightened to 0700.
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected("cache folder not private");
  return folder;
}

constexpr std::string_view kProcessPrefix = "p-";
constexpr std::string_view kLockName = ".lock";
// A folder without its lock yet may be a process that is just making it.
constexpr auto kUnlockedGrace = std::chrono::minutes(1);

// The process folder, made once; its lock's descriptor stays open for the life of the process.
std::expected<fs::path, std::string> make_process_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(ec.message());
  auto user = own_folder(temp / ("pelu-cache-" + std::to_string(::getuid())));
  if (!user) return user;
  // Runs before this process has a folder of its own in there.
  remove_dead_cache_folders(*user);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path folder =
        *user / (std::string(kProcessPrefix) + std::to_string(::getpid()) + "-" + random_part());
    // Unlike `own_folder`, a name already present is not adopted: it may belong to another
    // process, so a new one is drawn.
    if (::mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected("mkdir");
    }
    const int fd = ::open((folder / kLockName).c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Without the lock other processes would take this folder for a dead one, so failing to get it
    // undoes the folder.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) ::close(fd);
      fs::remove_all(folder, ec);
      return std::unexpected("cache lock");
    }
    return folder;  // fd is deliberately kept: the lock lives as long as the process
  }
  return std::unexpected("mkdir");
}

}  // namespace

std::size_t remove_dead_cache_folders(const fs::path& parent) {
  std::size_t removed = 0;
  std::error_code ec;
  // An error while listing ends the sweep early; what was removed so far still counts.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    if (!folder.filename().string().starts_with(kProcessPrefix)) continue;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    const int fd = ::open((folder / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // With no lock to test, age decides: a folder changed 30 seconds ago stays, one changed two
    // minutes ago goes.
    if (fd < 0) {
      std::error_code time_ec;
      const auto changed = fs::last_write_time(folder, time_ec);
      if (time_ec || fs::file_time_type::clock::now() - changed < kUnlockedGrace) continue;
    } else {
      // Getting the lock proves that nobody holds it. It is taken only as a test, and closing the
      // descriptor lets it go again.
      const bool dead = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      ::close(fd);
      if (!dead) continue;
    }
    std::error_code remove_ec;
    fs::remove_all(folder, remove_ec);  // removes links themselves, never what they point to
    if (!remove_ec) ++removed;
  }
  return removed;
}

// The first result is kept for the life of the process, a failure included, so a failed first call
// is not tried again. Later calls recheck the folder's owner and mode, and restore it if it has
// vanished.
std::expected<fs::path, std::string> private_cache_folder() {
  static const std::expected<fs::path, std::string> folder = make_process_folder();
  if (!folder) return folder;
  if (::access(folder->c_str(), F_OK) == 0) return own_folder(*folder);
  // Someone removed it: made again, private, and locked again (that descriptor is kept too).
  auto again = own_folder(*folder);
  if (!again) return again;
  // The first descriptor still locks the deleted file, which says nothing about the new one, so
  // the new folder needs its own lock. There is no O_EXCL here: a lock file already present is
  // opened and then locked.
  const int fd =
      ::open((*folder / kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    return std::unexpected("cache lock");
  }
  return again;
}

std::expected<PdfDocument, std::string> check_pdf_pages(std::string name, pdf::PdfSource source) {
  auto sizes = pdf::open_checked(source);
  if (!sizes) return std::unexpected(sizes.error());
  if (sizes->empty() || sizes->size() > pdf::kMaxPages)
    return std::unexpected(std::string(kPdfPageCount));
  PdfDocument out{std::move(source), std::move(name), {}};
  for (const auto& page : *sizes) {
    // Rejects zero, negative, infinite and NaN sizes before they are divided by below.
    if (!std::isfinite(page.width) || !(page.width > 0) || !std::isfinite(page.height) ||
        !(page.height > 0))
      return std::unexpected(std::string(kPdfPageSize));
    // The smaller ratio fits both sides and keeps the proportions: 1240 × 720 gives min(0.5, 1)
    // and becomes 620 × 360. Small pages are enlarged: 310 × 360 becomes 620 × 720.
    const float f = std::min(kFitWidth / page.width, kFitHeight / page.height);
    out.pages.push_back({page.width * f, page.height * f});
  }
  return out;
}

std::expected<PdfDocument, std::string> pdf_from_bytes(std::string name,
                                                       std::vector<std::uint8_t> bytes) {
  return check_pdf_pages(std::move(name), pdf::from_bytes(std::move(bytes)));
}

std::expected<PdfDocument, std::string> check_pdf_size(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::unexpected(std::string(kFileUnreadable) + ec.message());
  if (size > kMaxLocalPdfBytes) return std::unexpected(std::string(kLocalPdfTooBig));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(kFileReadFailed) + std::strerror(errno));
  // The spare byte shows growth: a file of 1000 bytes gets room for 1001, so an unchanged one ends
  // in a read of 0 with the buffer not full.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since `close` may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(std::string(kFileReadFailed) + std::strerror(error));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    // A full buffer means the file grew, so it doubles, capped at one byte past the limit. Once
    // that last byte is filled there is no further growth and the loop ends.
    if (done == bytes.size() && done <= kMaxLocalPdfBytes)
      bytes.resize(std::min<std::size_t>(done * 2, kMaxLocalPdfBytes + 1));
  }
  ::close(fd);
  if (done > kMaxLocalPdfBytes) return std::unexpected(std::string(kLocalPdfTooBig));
  bytes.resize(done);
  // File names may hold any bytes; the trip through QString replaces invalid UTF-8.
  const QString name = QString::fromUtf8(path.filename().string());
  return pdf_from_bytes(name.toStdString(), std::move(bytes));
}

std::expected<PdfDocument, std::string> cache_shared_pdf(std::string name,
                                                         std::vector<std::uint8_t> bytes,
                                                         PdfBudget& budget) {
  const std::uint64_t size = bytes.size();
  if (size == 0 || size > kMaxCachedFileBytes) return std::unexpected(std::string(kPdfTooBig));
  // Reserved before anything is written, so parallel downloads can't pass the limit together.
  // Until `held` exists, each failure below must give the size back itself.
  if (!budget.reserve(size)) return std::unexpected(std::string(kPdfBudgetFull));
  auto file = create_new("wexa-shared-pdf-", "");
  if (!file) {
    budget.give_back(size);
    return std::unexpected(std::string(kPdfCacheCreate));
  }
  const bool written = write_all(file->fd, bytes);
  // Closed even after a failed write, and its result counts because some file systems report write
  // errors only here.
  const bool closed = ::close(file->fd) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(file->path, ec);
    budget.give_back(size);
    return std::unexpected(std::string(kPdfCacheWrite));
  }
  bytes = {};
  // The file and its share of the budget go with the last holder of the path.
  std::shared_ptr<const fs::path> held(new fs::path(file->path),
                                       [size, &budget](const fs::path* p) {
                                         // A failed removal is ignored, and the budget is given
                                         // back regardless.
                                         std::error_code ec;
                                         fs::remove(*p, ec);
                                         budget.give_back(size);
                                         delete p;
                                       });
  // If the check refuses the document, `held` goes with the source, and the file and its
  // reservation with it.
  return check_pdf_pages(std::move(name), pdf::CachedFile{std::move(held)});
}

// Videos have a size limit per file but take nothing from the PDF budget.
std::expected<SharedVideo, std::string> cache_class_video(std::vector<std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxCachedFileBytes)
    return std::unexpected(std::string(kVideoTooBig));
  auto file = create_new("wexa-class-video-", ".mp4");
  if (!file) return std::unexpected(std::string(kVideoCacheCreate));
  const bool written = write_all(file->fd, bytes);
  const bool closed = ::close(file->fd) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(file->path, ec);
    return std::unexpected(std::string(kVideoCacheWrite));
  }
  // From here the shared object removes the file; before this point the error path had to.
  return std::make_shared<const CachedVideo>(std::move(file->path));
}

std::uint64_t pdf_cache_bytes() {
  return pdf_budget().used();
}

}  // namespace cloud_scene
