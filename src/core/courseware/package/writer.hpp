#pragma once
// Packs a courseware folder into one ZIP archive with fixed header fields and a sorted order,
// so the same folder always gives the same bytes.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace courseware::package {

inline constexpr std::size_t kMaxFiles = 2000;
inline constexpr std::uint64_t kMaxArchiveBytes = 67'108'864;  // 64 MiB

// A folder made for one archive; removed with its contents when the owner goes away.
class TemporaryFolder {
 public:
  static std::expected<TemporaryFolder, std::string> create();
  TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  ~TemporaryFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

struct PackedCourseware {
  std::filesystem::path archive;
  TemporaryFolder folder;  // holds the archive
  std::size_t files = 0;
  std::size_t skipped = 0;  // a skipped folder counts once
};

struct PackageFile {
  std::string name;  // relative, "/"-separated UTF-8
  std::filesystem::path path;
};

std::expected<PackedCourseware, std::string> build(const std::filesystem::path& folder);

// Walks `folder` below `root` in byte order of names, appending the files a package takes.
std::expected<void, std::string> collect_files(const std::filesystem::path& root,
                                               const std::filesystem::path& folder,
                                               std::vector<PackageFile>& files,
                                               std::size_t& skipped);

}  // namespace courseware::package
