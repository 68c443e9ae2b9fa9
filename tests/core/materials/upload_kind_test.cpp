/*
 * Checks how the kind of an upload is found from its first bytes, its file name and, for a ZIP,
 * the names in its central directory. Archives are built in memory by archive(), and detect()
 * offers them to detect_upload_kind() through a bounded read function, as a file would be. The
 * table covers signatures, misleading names and archives that cannot be read. One further test
 * covers a directory too large to load.
 */
#include "core/materials/upload_kind.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/courseware/package/zip.hpp"

namespace {

namespace zip = courseware::package::zip;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kUnsupported = "当前云端上传支持 PNG/JPEG/PDF/MP4（H.264/AAC）和 PPTX";
constexpr const char* kLegacy =
    "这是旧版 PPT（.ppt）或设置了打开密码的 PPTX，无法转换。请用 PowerPoint 打开，另存为 .pptx "
    "并取消打开密码后再上传";
constexpr const char* kDamaged = "PPTX 文件已损坏，请在 PowerPoint 中重新保存后再上传";
constexpr const char* kNotPresentation =
    "这个 .pptx 文件不是有效的 PowerPoint 演示文稿，请在 PowerPoint 中另存为 .pptx 后再上传";

// Least significant byte first, as ZIP stores numbers: 0x1234 becomes 34 12. The wider writers
// build on this one, low half first.
void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(Bytes& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// A ZIP of empty stored entries with these names; `zip64` writes the end record's fields as
// all-ones and the real ones in ZIP64 records.
Bytes archive(const std::vector<std::string>& names, bool zip64 = false, bool end = true) {
  Bytes out;
  std::vector<std::uint32_t> offsets;
  for (const auto& name : names) {
    // Taken before the header is appended, as the central directory must point at the start of the
    // local header.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    zip::append_local_header(out, {name, zip::kStored, 0, 0, 0});
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    zip::append_central_header(out, {names[i], zip::kStored, 0, 0, 0}, offsets[i]);
  const auto directory_size = static_cast<std::uint32_t>(out.size() - directory_offset);
  // The entries and the directory are there, but without an end record nothing says where the
  // directory starts.
  if (!end) return out;
  if (zip64) {
    const std::uint64_t record_at = out.size();
    put32(out, zip::kZip64EndSignature);
    // The record's size counts what follows this field: 2 + 2 + 4 + 4 + 4 × 8 = 44 bytes. The 45
    // written twice below is version 4.5 of the format, which ZIP64 needs.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, names.size());
    put64(out, names.size());
    put64(out, directory_size);
    put64(out, directory_offset);
    put32(out, zip::kZip64LocatorSignature);
    put32(out, 0);
    // The locator stands just before the ordinary end record and leads back to the ZIP64 record,
    // whose position was noted before its first byte was written.
    put64(out, record_at);
    put32(out, 1);
    // All-ones values tell a reader to take the count, size and offset from the ZIP64 record.
    zip::append_end_record(out, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  } else {
    zip::append_end_record(out, static_cast<std::uint16_t>(names.size()), directory_size,
                           directory_offset);
  }
  return out;
}

std::expected<materials::UploadKind, std::string> detect(const std::string& name,
                                                         const Bytes& file) {
  // At most 12 bytes go in as the header. A shorter file gives all it has, so the copy does not
  // run past its end.
  const Bytes header(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min<std::size_t>(12, file.size())));
  const materials::ReadAt source = [&file](std::uint64_t at, std::span<std::uint8_t> into) {
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow. With a file of 100 bytes, 20 bytes at offset 90 are refused because only 10
    // remain.
    if (at > file.size() || into.size() > file.size() - at) return false;
    std::memcpy(into.data(), file.data() + at, into.size());
    return true;
  };
  return materials::detect_upload_kind(name, header, source, file.size());
}

Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct KindCase {
  const char* name;
  const char* file_name;
  Bytes file;
  const char* kind;   // none: refused
  const char* error;  // when refused
};

class UploadKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(UploadKind, FollowsSignaturesAndDirectory) {
  const auto& c = GetParam();
  const auto got = detect(c.file_name, c.file);
  if (c.kind) {
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->kind, c.kind);
  } else {
    ASSERT_FALSE(got) << got->kind;
    EXPECT_EQ(got.error(), c.error);
  }
}

const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
const Bytes kOle = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
const Bytes kMp4 = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'};
// Like kMp4 this has ftyp at offset 4. The four characters after it, qt and two spaces instead of
// isom, are what gets it refused.
const Bytes kMov = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '};

// Content outranks the name: a .zip holding ppt/presentation.xml, in any case, is a presentation.
// The extension decides what an unsuitable archive means: for .pptx, in any case, it is an error,
// for .zip a web package. A PNG named .pptx is refused as damaged, not taken as an image. The
// three-byte JPEG shows that a header shorter than 12 bytes is enough when the signature fits.
INSTANTIATE_TEST_SUITE_P(
    Files, UploadKind,
    ::testing::Values(
        KindCase{"presentation_named_zip", "lesson.zip",
                 archive({"[Content_Types].xml", "PPT/Presentation.XML"}), "presentation", nullptr},
        KindCase{"pptx_without_presentation", "deck.pptx", archive({"index.html"}), nullptr,
                 kNotPresentation},
        KindCase{"zip_without_presentation", "deck.zip", archive({"index.html"}), "web_package",
                 nullptr},
        KindCase{"missing_end_record_zip", "pack.zip", archive({"index.html"}, false, false),
                 "web_package", nullptr},
        KindCase{"missing_end_record_pptx", "pack.PPTX", archive({"index.html"}, false, false),
                 nullptr, kDamaged},
        KindCase{"zip64_presentation", "deck.pptx", archive({"ppt/presentation.xml"}, true),
                 "presentation", nullptr},
        KindCase{"ole_named_doc", "old.doc", kOle, nullptr, kLegacy},
        KindCase{"png_named_pptx", "slides.pptx", kPng, nullptr, kDamaged},
        KindCase{"png", "cat.png", kPng, "image", nullptr},
        KindCase{"jpeg_three_bytes", "a.jpg", Bytes{0xFF, 0xD8, 0xFF}, "image", nullptr},
        KindCase{"empty", "a.png", Bytes{}, nullptr, kUnsupported},
        KindCase{"pdf", "a.pdf", text_bytes("%PDF-1.7\n%abc"), "pdf", nullptr},
        KindCase{"mp4", "a.mp4", kMp4, "video", nullptr},
        KindCase{"quicktime", "a.mov", kMov, nullptr, kUnsupported},
        KindCase{"gif", "a.gif", text_bytes("GIF89a......"), nullptr, kUnsupported}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(UploadKindDirectory, LargerThan16MiBIsUnreadable) {
  // The end record names a directory of 16 MiB + 1 byte: too large to read, so the archive
  // counts as unreadable (damaged for a .pptx, a package otherwise) without reading it.
  Bytes file = archive({"ppt/presentation.xml"});
  // archive() writes no comment after the end record, so the record is exactly the last kEndFixed
  // bytes.
  const std::size_t end = file.size() - zip::kEndFixed;
  const std::uint32_t big = 16 * 1024 * 1024 + 1;
  // Bytes 12 to 15 of the end record hold the directory's size and 16 to 19 its offset, both with
  // the low byte first.
  for (int i = 0; i < 4; ++i) file[end + 12 + i] = static_cast<std::uint8_t>(big >> (8 * i));
  // With offset 0 the directory would fit inside the padded file, so its size is the only thing
  // against it, not a range beyond the end.
  for (int i = 0; i < 4; ++i) file[end + 16 + i] = 0;
  // The 64 bytes beyond the claimed directory leave room for the end record.
  Bytes padded(big + 64, 0);
  // The first four bytes are the local header's signature, without which the padded file would not
  // be recognised as a ZIP.
  std::copy(file.begin(), file.begin() + 4, padded.begin());
  std::copy(file.begin() + static_cast<std::ptrdiff_t>(end), file.end(),
            padded.end() - static_cast<std::ptrdiff_t>(zip::kEndFixed));
  EXPECT_EQ(detect("deck.pptx", padded).error(), kDamaged);
  EXPECT_EQ(detect("deck.zip", padded)->kind, "web_package");
}

}  // namespace
