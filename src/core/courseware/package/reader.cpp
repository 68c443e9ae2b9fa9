/*
 * Walks the central directory of a ZIP archive and returns its files only if every one passes. For
 * each record it checks the name, adds the declared size to a running total, follows the offset to
 * the local header, unpacks the data and compares size and checksum. The first fault ends the
 * whole read, so callers never get a partial list.
 */
#include "core/courseware/package/reader.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/base/utf8.hpp"
#include "core/courseware/package/names.hpp"
#include "core/courseware/package/zip.hpp"

namespace courseware::package {
namespace {

constexpr std::string_view kBroken = "课件包已损坏";

bool inside(std::span<const std::uint8_t> a, std::uint64_t at, std::uint64_t length) {
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow.
  // With 10 bytes, at 8 and length 3, it compares 3 with 2 and refuses.
  return at <= a.size() && length <= a.size() - at;
}

}  // namespace

std::expected<std::vector<Entry>, std::string> read_archive(std::span<const std::uint8_t> a) {
  const auto end = zip::find_end_record(a);
  if (!end) return std::unexpected(std::string(kBroken));
  const std::size_t count = zip::read_u16(a, *end + 10);
  if (count == 0 || count > kMaxEntries) return std::unexpected("课件包文件数无效");

  std::vector<Entry> entries;
  // Holds lower-cased names, so "A.png" and "a.png" clash here rather than overwrite each other on
  // a file system that ignores case.
  std::unordered_set<std::string> folded;
  std::uint64_t content = 0;
  std::uint64_t pos = zip::read_u32(a, *end + 16);
  for (std::size_t i = 0; i < count; ++i) {
    if (!inside(a, pos, zip::kCentralFixed) || zip::read_u32(a, pos) != zip::kCentralSignature)
      return std::unexpected(std::string(kBroken));
    const std::uint16_t method = zip::read_u16(a, pos + 10);
    const std::uint32_t crc = zip::read_u32(a, pos + 16);
    const std::uint32_t compressed = zip::read_u32(a, pos + 20);
    const std::uint32_t size = zip::read_u32(a, pos + 24);
    const std::uint16_t name_length = zip::read_u16(a, pos + 28);
    const std::uint16_t extra_length = zip::read_u16(a, pos + 30);
    const std::uint16_t comment_length = zip::read_u16(a, pos + 32);
    const std::uint32_t local = zip::read_u32(a, pos + 42);
    if (!inside(a, pos + zip::kCentralFixed, name_length))
      return std::unexpected(std::string(kBroken));
    std::string name(reinterpret_cast<const char*>(a.data() + pos + zip::kCentralFixed),
                     name_length);
    // Moves to the next record before the folder entries are skipped, or the loop would read the
    // same record again. A position past the end is caught by the check at the top of the next
    // round.
    pos += zip::kCentralFixed + name_length + extra_length + comment_length;

    if (!base::utf8::is_valid(name)) return std::unexpected("课件文件名无效");
    if (name.ends_with('/')) continue;
    if (!is_packable_path(name) || !is_allowed_extension(extension_of(name)) ||
        !folded.insert(base::utf8::lower(name)).second)
      return std::unexpected("课件包含不允许的文件：" + name);
    // Counts declared sizes, so the limits apply before any memory is spent on unpacking this
    // entry.
    content += size;
    if (size > kMaxEntryBytes || content > kMaxContentBytes)
      return std::unexpected("课件内容超过大小限制");

    if (!inside(a, local, zip::kLocalFixed) || zip::read_u32(a, local) != zip::kLocalSignature)
      return std::unexpected(std::string(kBroken));
    // The local header has its own name and extra lengths, which may differ from those in the
    // central record, so the start of the data is worked out from the local ones.
    const std::uint64_t data = std::uint64_t{local} + zip::kLocalFixed +
                               zip::read_u16(a, local + 26) + zip::read_u16(a, local + 28);
    if (!inside(a, data, compressed)) return std::unexpected(std::string(kBroken));
    const auto packed = a.subspan(data, compressed);

    std::vector<std::uint8_t> bytes;
    if (method == zip::kStored) {
      bytes.assign(packed.begin(), packed.end());
    } else if (method == zip::kDeflated) {
      auto inflated = zip::inflate_raw(packed, std::size_t{size} + 1);
      if (!inflated) return std::unexpected(std::string(kBroken));
      bytes = std::move(*inflated);
    } else {
      return std::unexpected("课件包压缩方式不受支持");
    }
    // Covers both methods: a stored entry with 5 packed bytes but a declared size of 4 fails here
    // as well.
    if (bytes.size() != size || zip::crc32(bytes) != crc)
      return std::unexpected("课件文件校验失败：" + name);
    entries.push_back({std::move(name), std::move(bytes)});
  }
  // Only the exact name at the top level counts; "sub/index.html" or "Index.html" does not satisfy
  // this.
  if (std::none_of(entries.begin(), entries.end(),
                   [](const Entry& e) { return e.name == "index.html"; }))
    return std::unexpected("课件包缺少 index.html");
  return entries;
}

}  // namespace courseware::package
