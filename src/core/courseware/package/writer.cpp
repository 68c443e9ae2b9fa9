/*
 * Packs a courseware folder into a ZIP archive inside a temporary folder. build has collect_files
 * walk the tree into a list, refuses names that clash, then reads, compresses and writes one file
 * at a time. The central directory grows in memory meanwhile and is written last, since it needs
 * each file's offset. The result takes over the temporary folder, whose destructor deletes the
 * archive with it.
 */
#include "core/courseware/package/writer.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "core/base/utf8.hpp"
#include "core/courseware/package/names.hpp"
#include "core/courseware/package/reader.hpp"
#include "core/courseware/package/zip.hpp"

namespace courseware::package {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kWriteFailed = "写入课件包失败";

// over_budget is kept apart from failed so that build can report the size limit in its own words.
enum class ReadResult { ok, failed, over_budget };

// Reads a regular file, refusing links and anything larger than the budget left, before and
// while reading.
ReadResult read_file(const fs::path& path, std::uint64_t budget, zip::Bytes& out) {
  // O_NONBLOCK keeps the open from waiting on a named pipe. The type check then uses fstat on the
  // open descriptor, so it describes the very file that will be read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadResult::failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::failed;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > budget) {
    ::close(fd);
    return ReadResult::over_budget;
  }
  out.resize(size + 1);  // one byte more tells a file that grew
  std::size_t done = 0;
  for (;;) {
    // A full buffer means the file now has more bytes than fstat reported: with a size of 10, the
    // 11th byte ends the read here, even if budget is left.
    if (done == out.size()) {
      ::close(fd);
      return ReadResult::over_budget;
    }
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      ::close(fd);
      return ReadResult::failed;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done > budget) {
      ::close(fd);
      return ReadResult::over_budget;
    }
  }
  ::close(fd);
  // Cuts off the spare byte, and more if the file shrank while being read.
  out.resize(done);
  return ReadResult::ok;
}

// Loops because write may accept only part of the data. The descriptor stays open on failure;
// closing it is the caller's task.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string archive_name(const fs::path& folder) {
  fs::path p = folder;
  // A path with a trailing slash has an empty file name, so "/a/b/" is first reduced to "/a/b" and
  // gives "b.zip". The root folder still has no name after this and gets the fallback.
  if (p.filename().empty()) p = p.parent_path();
  const std::string last = p.filename().string();
  if (last.empty() || last == "." || last == ".." || !base::utf8::is_valid(last)) return "课件.zip";
  return last + ".zip";
}

}  // namespace

std::expected<TemporaryFolder, std::string> TemporaryFolder::create() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::unexpected("无法建立课件包");
  std::string pattern = (temp / "pelu-package-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::unexpected("无法建立课件包");
  return TemporaryFolder(fs::path(pattern));
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Recurses with the same root and a deeper folder, adding to the same list and the same skipped
// count. A skipped folder counts once, whatever it contains.
std::expected<void, std::string> collect_files(const fs::path& root, const fs::path& folder,
                                               std::vector<PackageFile>& files,
                                               std::size_t& skipped) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  if (ec) return std::unexpected("无法读取课件文件夹");
  // Directory order is unspecified; sorting by the raw bytes of the names makes the order of files
  // in the archive repeatable.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });

  const std::string& root_text = root.native();
  for (const auto& entry : entries) {
    const std::string& full = entry.path().native();
    if (!full.starts_with(root_text)) return std::unexpected("课件路径无效");
    // Names are relative to the root, not to the folder being walked: root "/c" and entry
    // "/c/img/a.png" give "img/a.png".
    std::string relative = full.substr(root_text.size());
    while (relative.starts_with('/')) relative.erase(0, 1);
    relative = base::utf8::replace_invalid(relative);  // as a lossy file-name conversion does

    // symlink_status looks at the link itself, so links are seen as such and left out instead of
    // followed.
    const fs::file_status link_status = entry.symlink_status(ec);
    if (ec) return std::unexpected("无法读取课件文件夹");
    if (fs::is_symlink(link_status)) {
      ++skipped;
      continue;
    }
    if (!is_packable_path(relative)) {
      ++skipped;
      continue;
    }
    if (fs::is_directory(link_status)) {
      // Compares the whole relative path, so only a top-level "tools" folder is left out;
      // "img/tools" is walked.
      if (relative == "tools") {
        ++skipped;
        continue;
      }
      if (auto walked = collect_files(root, entry.path(), files, skipped); !walked) return walked;
      continue;
    }
    // Taken from the original name, because relative has already had its invalid bytes replaced
    // and would hide a broken extension.
    const std::string raw_name = entry.path().filename().string();
    const std::string ext = extension_of(raw_name);
    if (ext.empty() || !base::utf8::is_valid(ext) || !is_allowed_extension(ext)) {
      ++skipped;
      continue;
    }
    files.push_back({std::move(relative), entry.path()});
    if (files.size() > kMaxFiles) return std::unexpected("课件文件超过 2000 个");
  }
  return {};
}

std::expected<PackedCourseware, std::string> build(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "index.html", ec))
    return std::unexpected("课件文件夹里需要有 index.html");
  std::vector<PackageFile> files;
  std::size_t skipped = 0;
  if (auto walked = collect_files(folder, folder, files, skipped); !walked)
    return std::unexpected(walked.error());
  // The reader refuses names that differ only in case, so such a package could not be unpacked.
  // Replacing invalid bytes can also make two different names equal, which is caught here too.
  std::unordered_set<std::string> folded;
  for (const auto& file : files)
    if (!folded.insert(base::utf8::lower(file.name)).second)
      return std::unexpected("课件里有只差大小写的同名文件");

  auto temp = TemporaryFolder::create();
  if (!temp) return std::unexpected(temp.error());
  const fs::path archive = temp->path() / archive_name(folder);
  const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected("无法建立课件包");
  // Declared after temp and so destroyed before it: on an early return the archive is closed
  // first, then its folder is removed.
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_archive{fd};

  zip::Bytes directory;
  zip::Bytes header;
  zip::Bytes content;
  std::uint64_t total = 0;
  std::uint64_t offset = 0;
  for (const auto& file : files) {
    // The budget is what earlier files have left over. A successful read never exceeds it, so
    // total stays within the limit and the subtraction cannot wrap.
    switch (read_file(file.path, kMaxContentBytes - total, content)) {
      case ReadResult::failed:
        return std::unexpected("无法读取 " + file.name);
      case ReadResult::over_budget:
        return std::unexpected("课件内容超过 256 MB");
      case ReadResult::ok:
        break;
    }
    total += content.size();
    zip::EntryFields fields{.name = file.name,
                            .crc = zip::crc32(content),
                            .size = static_cast<std::uint32_t>(content.size())};
    // Only a view, over content or over deflated; both buffers must stay unchanged until the data
    // is written below.
    std::span<const std::uint8_t> data = content;
    zip::Bytes deflated;
    if (is_stored_extension(extension_of(file.name))) {
      fields.method = zip::kStored;
    } else {
      auto packed = zip::deflate_raw(content);
      if (!packed) return std::unexpected("压缩课件失败");
      deflated = std::move(*packed);
      data = deflated;
      fields.method = zip::kDeflated;
    }
    fields.compressed_size = static_cast<std::uint32_t>(data.size());
    // Past the archive limit the offset no longer fits the format: stop before writing.
    const std::uint64_t next = offset + zip::kLocalFixed + file.name.size() + data.size();
    if (next > kMaxArchiveBytes) return std::unexpected("课件包超过 64 MB");
    header.clear();
    zip::append_local_header(header, fields);
    // Records where this file's local header begins, so offset must not advance before this call.
    zip::append_central_header(directory, fields, static_cast<std::uint32_t>(offset));
    if (!write_all(fd, header) || !write_all(fd, data))
      return std::unexpected(std::string(kWriteFailed));
    // With ZIP's 30-byte fixed header, a 10-byte name and 100 bytes of data, a first file moves
    // the offset from 0 to 140.
    offset = next;
  }
  // Measured before the end record is appended to the same buffer, as that record must not count
  // as part of the directory. By now offset is the end of the last file, which is where the
  // directory starts.
  const auto directory_size = static_cast<std::uint32_t>(directory.size());
  zip::append_end_record(directory, static_cast<std::uint16_t>(files.size()), directory_size,
                         static_cast<std::uint32_t>(offset));
  if (!write_all(fd, directory)) return std::unexpected(std::string(kWriteFailed));
  return PackedCourseware{archive, std::move(*temp), files.size(), skipped};
}

}  // namespace courseware::package
