/*
 * Makes the two test pictures on disk and ties their folder to the lifetime of one
 * SameNamePictures object. The object is built as soon as the folder exists, so a later failure
 * removes whatever was already written.
 */
#include "core/checks/pictures.hpp"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace checks {
namespace {

using Failure = std::unexpected<std::string>;

std::filesystem::path temporary_folder() {
  const char* set = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (set != nullptr && *set != '\0') return set;
  return "/tmp";
}

bool write_picture(const std::filesystem::path& path, int index) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
  // here.
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    return false;
  }
  const auto colour = picture_colour(index);
  std::vector<std::uint8_t> pixels;
  pixels.reserve(kPictureWidth * kPictureHeight * 4);
  // One RGBA colour per pixel: 8 × 6 pixels give 192 bytes.
  for (int i = 0; i < kPictureWidth * kPictureHeight; ++i)
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGBA;
  const bool written = png_image_write_to_stdio(&image, file, 0, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  // Flushing and closing happen even after a failed write, so the stream is not leaked, and a
  // failure in any of the three steps fails the picture.
  const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && flushed && closed;
}

}  // namespace

std::array<std::uint8_t, 4> picture_colour(int index) {
  // The mask wraps negative values: index 0 gives 40, index 1 gives -56, which becomes 200.
  return {static_cast<std::uint8_t>((40 - 96 * index) & 0xff), 120, 40, 255};
}

SameNamePictures::SameNamePictures(std::filesystem::path folder) : folder_(std::move(folder)) {
  for (int index = 0; index < 2; ++index)
    paths_[static_cast<std::size_t>(index)] = folder_ / std::to_string(index) / kPictureName;
}

SameNamePictures::SameNamePictures(SameNamePictures&& other) noexcept
    : folder_(std::move(other.folder_)), paths_(std::move(other.paths_)) {
  // A moved-from path has no guaranteed value, so it is cleared; the destructor takes an empty
  // folder to mean nothing to remove.
  other.folder_.clear();
}

SameNamePictures::~SameNamePictures() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::expected<SameNamePictures, std::string> write_same_name_pictures() {
  std::string pattern = (temporary_folder() / "pelu-same-name-XXXXXX").string();
  // mkdtemp replaces the X characters inside pattern itself, which then holds the real folder
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) return Failure("cannot make picture folder");
  SameNamePictures pictures{std::filesystem::path(pattern)};
  for (int index = 0; index < 2; ++index) {
    const auto& path = pictures.paths()[static_cast<std::size_t>(index)];
    if (::mkdir(path.parent_path().c_str(), 0700) != 0)
      return Failure("cannot make picture folder");
    if (!write_picture(path, index)) return Failure("cannot write picture");
  }
  return pictures;
}

}  // namespace checks
