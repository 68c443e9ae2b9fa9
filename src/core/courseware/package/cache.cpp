/*
 * Unpacks a courseware archive so that a version folder counts only once it is complete. unpack
 * first asks cached_folder for a match, then checks the digest, has the whole archive read in
 * memory, writes the files and a marker with the digest into a work folder, and renames that to
 * the version's name. cached_folder accepts a folder only by its marker, whose trimmed text must
 * equal the digest passed in, letter case included.
 */
#include "core/courseware/package/cache.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/base/digest.hpp"
#include "core/base/uuid.hpp"
#include "core/courseware/package/reader.hpp"

namespace courseware::package {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kWriteFailed = "无法写入课件缓存";

std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // O_EXCL makes a second write to the same path fail instead of overwriting, and O_NOFOLLOW
  // refuses a link as the last component.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // A delayed write error may surface only at close, so its result counts too.
  return ::close(fd) == 0;
}

// Removes the work folder unless it became the version folder.
struct WorkFolder {
  fs::path path;
  ~WorkFolder() {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

std::optional<fs::path> cached_folder(const fs::path& cache, std::string_view version_id,
                                      std::string_view digest) {
  if (!base::Uuid::parse(version_id)) return std::nullopt;
  const fs::path folder = cache / fs::path(std::string(version_id));
  std::ifstream marker(folder / kMarkerName, std::ios::binary);
  if (!marker) return std::nullopt;
  std::ostringstream text;
  text << marker.rdbuf();
  if (marker.bad()) return std::nullopt;
  if (trim(text.str()) != digest) return std::nullopt;
  return folder;
}

std::expected<fs::path, std::string> unpack(const fs::path& cache, std::string_view version_id,
                                            std::string_view digest,
                                            std::span<const std::uint8_t> archive) {
  // The version id becomes a folder name below, so only text that parses as a UUID goes further.
  if (!base::Uuid::parse(version_id)) return std::unexpected("课件版本无效");
  if (auto folder = cached_folder(cache, version_id, digest)) return *folder;
  // The marker vouches for the archive's digest, so it is checked here, once for every caller.
  if (base::hex_lower(base::sha256(archive)) != ascii_lower(trim(digest)))
    return std::unexpected("课件包已损坏");
  auto entries = read_archive(archive);
  if (!entries) return std::unexpected(entries.error());

  std::error_code ec;
  fs::create_directories(cache, ec);
  // The work folder lies inside the cache so that the final rename stays within one directory.
  // mkdtemp replaces the X characters in place, after which pattern holds the real path.
  std::string pattern = (cache / ".unpack-XXXXXX").string();
  if (ec || !::mkdtemp(pattern.data())) return std::unexpected("无法建立课件缓存");
  WorkFolder work{pattern};

  for (const Entry& entry : *entries) {
    const fs::path target = work.path / fs::path(entry.name);
    fs::create_directories(target.parent_path(), ec);
    if (ec || !write_file(target, entry.bytes)) return std::unexpected(std::string(kWriteFailed));
  }
  // Written after every entry has succeeded. is_packable_path refuses components that begin with a
  // dot, so no entry can already occupy the marker's path.
  if (!write_file(work.path / kMarkerName,
                  {reinterpret_cast<const std::uint8_t*>(digest.data()), digest.size()}))
    return std::unexpected(std::string(kWriteFailed));
  // mkdtemp makes the folder private; the package's pages are for every reader.
  fs::permissions(work.path,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);

  const fs::path folder = cache / fs::path(std::string(version_id));
  // A rename cannot replace a folder that has content, so an older one goes first. The rename then
  // overwrites ec, and its result alone decides.
  fs::remove_all(folder, ec);
  fs::rename(work.path, folder, ec);
  if (!ec) {
    work.path.clear();
    return folder;
  }
  fs::remove_all(work.path, ec);
  work.path.clear();
  // Another process may have put its folder in place between the removal and the rename; if its
  // marker matches, that folder serves just as well.
  if (auto finished = cached_folder(cache, version_id, digest)) return *finished;
  return std::unexpected(std::string(kWriteFailed));
}

}  // namespace courseware::package
