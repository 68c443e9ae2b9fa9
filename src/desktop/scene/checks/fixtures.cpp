/*
 * Puts a test PDF and a small PNG on disk for the import checks and takes them away again.
 * SceneFixtures::write picks the folder, gives both files one fresh name and records each path
 * once its file is complete. The destructor and remove() work from those recorded paths alone, so
 * an empty path means there is nothing to delete.
 */
#include "desktop/scene/checks/fixtures.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/base/uuid.hpp"
#include "desktop/pdf/test_pdf.hpp"

namespace scene::checks {

namespace {

std::expected<void, std::string> write_new(const std::filesystem::path& path,
                                           std::string_view bytes) {
  // O_EXCL makes a name that already exists an error, so the unlink on a failed write can only hit
  // the file made here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(path.string() + ": " + std::strerror(errno));
  // One write may take fewer bytes than offered; the rest goes round again.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      // Saved first, since close and unlink may overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return std::unexpected(path.string() + ": " + std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return std::unexpected(path.string() + ": " + std::strerror(errno));
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> private_temp_folder() {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected("no temporary folder: " + error.message());
  const std::filesystem::path path = temp / ("peluclass-" + std::to_string(::geteuid()));
  // A folder left by an earlier run is fine here; the checks below decide whether it may be used.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  // lstat describes a link itself, so a link fails S_ISDIR. The mask 077 refuses any right for
  // group or others: 0700 passes, 0750 does not.
  struct stat st {};
  // Someone else's folder, or a link, under the name is refused, not used.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return std::unexpected(path.string() + " is not this user's private folder");
  return path;
}

std::string fixture_png() {
  QImage image(64, 48, QImage::Format_RGBA8888);
  image.fill(QColor(180, 80, 40, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::expected<SceneFixtures, std::string> SceneFixtures::write(std::filesystem::path folder) {
  if (folder.empty()) {
    auto own = private_temp_folder();
    if (!own) return std::unexpected(own.error());
    folder = *own;
  }
  SceneFixtures made;
  const std::string name = "wexa-课件-" + base::Uuid::new_v4().to_string() + ".pdf";
  const std::filesystem::path pdf =
      folder / std::filesystem::path(
                   std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
  std::filesystem::path picture = pdf;
  picture.replace_extension("png");
  if (auto ok = write_new(pdf, pdf::test_pdf_bytes()); !ok) return std::unexpected(ok.error());
  // Recorded before the picture is tried: if that fails, the destructor of `made` deletes the PDF.
  made.pdf_ = pdf;
  if (auto ok = write_new(picture, fixture_png()); !ok) return std::unexpected(ok.error());
  made.picture_ = picture;
  return made;
}

// The source must end with empty paths, or its destructor would delete files the new holder owns.
SceneFixtures::SceneFixtures(SceneFixtures&& other) noexcept
    : pdf_(std::exchange(other.pdf_, {})), picture_(std::exchange(other.picture_, {})) {}

SceneFixtures::~SceneFixtures() {
  if (!pdf_.empty()) ::unlink(pdf_.c_str());
  if (!picture_.empty()) ::unlink(picture_.c_str());
}

std::filesystem::path SceneFixtures::missing() const {
  std::filesystem::path path = pdf_;
  path.replace_extension("missing");
  return path;
}

// Each path is cleared once its file is gone, so a second call succeeds and the destructor retries
// only what a failure left.
std::expected<void, std::string> SceneFixtures::remove() {
  for (std::filesystem::path* path : {&pdf_, &picture_}) {
    if (path->empty()) continue;
    if (::unlink(path->c_str()) != 0)
      return std::unexpected(path->string() + ": " + std::strerror(errno));
    path->clear();
  }
  return {};
}

}  // namespace scene::checks
