/*
 * Classifies a file by its leading bytes and returns a kind with its MIME type, or a sentence for
 * the user. The OLE and ZIP signatures are tested first. A ZIP has its central directory read
 * through the caller's callback, to look for the main part of a presentation. A .pptx name never
 * makes a file a presentation; it decides which refusal is given and stops such a file from
 * passing as another kind.
 */
#include "core/materials/upload_kind.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/base/utf8.hpp"
#include "core/courseware/package/zip.hpp"

namespace materials {
namespace {

namespace zip = courseware::package::zip;

constexpr std::string_view kUnsupported = "当前云端上传支持 PNG/JPEG/PDF/MP4（H.264/AAC）和 PPTX";
constexpr std::string_view kLegacyOrLocked =
    "这是旧版 PPT（.ppt）或设置了打开密码的 PPTX，无法转换。请用 PowerPoint 打开，另存为 .pptx "
    "并取消打开密码后再上传";
constexpr std::string_view kDamagedPptx = "PPTX 文件已损坏，请在 PowerPoint 中重新保存后再上传";
constexpr std::string_view kNotPresentation =
    "这个 .pptx 文件不是有效的 PowerPoint 演示文稿，请在 PowerPoint 中另存为 .pptx 后再上传";
constexpr std::string_view kPresentationMime =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation";

constexpr std::uint8_t kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint8_t kZip[] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
constexpr std::uint8_t kPdf[] = {'%', 'P', 'D', 'F', '-'};
constexpr std::uint8_t kFtyp[] = {'f', 't', 'y', 'p'};
constexpr std::uint8_t kQuickTime[] = {'q', 't', ' ', ' '};

constexpr std::uint64_t kMaxDirectoryBytes = 16'777'216;
constexpr std::uint64_t kMaxEntries = 65'535;

// The length test comes first, so a header too short for the signature gives false instead of a
// read past its end.
bool has_at(std::span<const std::uint8_t> h, std::size_t at, std::span<const std::uint8_t> sig) {
  return h.size() >= at + sig.size() && std::equal(sig.begin(), sig.end(), h.begin() + at);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Looks at the last path component alone, so "a.pptx/b" does not match, while a bare ".pptx" does.
// Letter case is ignored.
bool named_pptx(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = last.substr(dot + 1);
  return base::utf8::is_valid(extension) && ascii_lower(extension) == "pptx";
}

// The entry names of the central directory; nothing when it cannot be read whole.
std::optional<std::vector<std::string>> directory_names(const ReadAt& source, std::uint64_t size) {
  // Calling an empty std::function would throw, so a missing source counts as an unreadable
  // directory.
  if (size < zip::kEndFixed || !source) return std::nullopt;
  // The end record lies at the end of the archive, before a comment of variable length, so a
  // bounded tail is searched instead of the whole file.
  const std::uint64_t tail_length = std::min<std::uint64_t>(size, zip::kEndSearch);
  const std::uint64_t tail_start = size - tail_length;
  std::vector<std::uint8_t> tail(tail_length);
  if (!source(tail_start, tail)) return std::nullopt;
  const auto end = zip::find_end_record(tail);
  if (!end) return std::nullopt;
  std::uint64_t count = zip::read_u16(tail, *end + 10);
  std::uint64_t directory_size = zip::read_u32(tail, *end + 12);
  std::uint64_t directory_offset = zip::read_u32(tail, *end + 16);
  // A field at its maximum value means that the real numbers are in the ZIP64 end record, found
  // through a locator placed directly before the ordinary end record.
  if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
    // Without this test the subtraction below would wrap when the tail holds too few bytes before
    // the end record.
    if (*end < zip::kZip64LocatorFixed) return std::nullopt;
    const std::size_t locator = *end - zip::kZip64LocatorFixed;
    if (zip::read_u32(tail, locator) != zip::kZip64LocatorSignature) return std::nullopt;
    const std::uint64_t record_at = zip::read_u64(tail, locator + 8);
    std::vector<std::uint8_t> record(zip::kZip64EndFixed);
    // Testing record_at against size first keeps size - record_at from wrapping.
    if (record_at > size || size - record_at < record.size() || !source(record_at, record) ||
        zip::read_u32(record, 0) != zip::kZip64EndSignature)
      return std::nullopt;
    count = zip::read_u64(record, 32);
    directory_size = zip::read_u64(record, 40);
    directory_offset = zip::read_u64(record, 48);
  }
  // These numbers come from the file, so they are bounded before they size the buffers below.
  // Comparing with size - directory_offset avoids a sum that could overflow.
  if (directory_size > kMaxDirectoryBytes || count > kMaxEntries || directory_offset > size ||
      directory_size > size - directory_offset)
    return std::nullopt;
  std::vector<std::uint8_t> directory(directory_size);
  if (!source(directory_offset, directory)) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(count);
  std::uint64_t pos = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Checks that a whole fixed part remains at pos before reading it. The first test keeps the
    // subtraction from wrapping when the directory is smaller than one entry.
    if (directory.size() < zip::kCentralFixed || pos > directory.size() - zip::kCentralFixed ||
        zip::read_u32(directory, pos) != zip::kCentralSignature)
      return std::nullopt;
    const std::uint16_t name_length = zip::read_u16(directory, pos + 28);
    // Skips the name, extra field and comment: lengths 20, 4 and 0 move pos 24 bytes past the
    // fixed part. A next beyond the buffer is caught when another entry is expected there.
    const std::uint64_t next = pos + zip::kCentralFixed + name_length +
                               zip::read_u16(directory, pos + 30) +
                               zip::read_u16(directory, pos + 32);
    if (pos + zip::kCentralFixed + name_length > directory.size()) return std::nullopt;
    const std::string_view raw(
        reinterpret_cast<const char*>(directory.data() + pos + zip::kCentralFixed), name_length);
    // Replacement characters only change invalid names, never one of the 20 ASCII bytes sought.
    names.emplace_back(raw);
    pos = next;
  }
  return names;
}

bool names_presentation(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name.size() == 20 && ascii_lower(name) == "ppt/presentation.xml";
  });
}

std::expected<UploadKind, std::string> refuse(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace

std::expected<UploadKind, std::string> detect_upload_kind(std::string_view name,
                                                          std::span<const std::uint8_t> h,
                                                          const ReadAt& source,
                                                          std::uint64_t size) {
  const bool pptx = named_pptx(name);
  const std::size_t n = h.size();
  // Too short for the ZIP signature; the three-byte JPEG signature is the one match still
  // possible.
  if (n < 4) {
    if (pptx) return refuse(kDamagedPptx);
    if (n == 3 && has_at(h, 0, kJpeg)) return UploadKind{"image", "image/jpeg"};
    return refuse(kUnsupported);
  }
  // Old Office files and password-encrypted OOXML files share the OLE container, so these bytes
  // cannot tell them apart and one sentence covers both.
  if (has_at(h, 0, kOle)) return refuse(kLegacyOrLocked);
  if (has_at(h, 0, kZip)) {
    const auto names = directory_names(source, size);
    if (names && names_presentation(*names))
      return UploadKind{"presentation", std::string(kPresentationMime)};
    // A list without the presentation part means a readable ZIP of another sort; no list means
    // that the directory could not be read.
    if (pptx) return refuse(names ? kNotPresentation : kDamagedPptx);
    return UploadKind{"web_package", "application/zip"};
  }
  // Must precede the signatures below: a PNG renamed to .pptx is refused here instead of being
  // accepted as an image.
  if (pptx) return refuse(kDamagedPptx);
  if (has_at(h, 0, kPng)) return UploadKind{"image", "image/png"};
  if (has_at(h, 0, kJpeg)) return UploadKind{"image", "image/jpeg"};
  if (n < 5) return refuse(kUnsupported);
  if (has_at(h, 0, kPdf)) return UploadKind{"pdf", "application/pdf"};
  // In an MP4 the first four bytes are a box size, so "ftyp" starts at 4 and the major brand at 8;
  // the QuickTime brand is refused.
  if (has_at(h, 4, kFtyp) && !has_at(h, 8, kQuickTime)) return UploadKind{"video", "video/mp4"};
  return refuse(kUnsupported);
}

}  // namespace materials
