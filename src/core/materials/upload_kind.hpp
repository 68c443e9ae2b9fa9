#pragma once
// What a file picked for upload is, from its first bytes and, for ZIP archives, the names in
// its central directory; the name's extension only tells PowerPoint files from other ZIPs.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace materials {

struct UploadKind {
  std::string kind;  // "image", "pdf", "video", "presentation" or "web_package"
  std::string mime;
  bool operator==(const UploadKind&) const = default;
};

// Fills `into` from `offset` of the whole file; false when it cannot (a read fails or the file
// ends first).
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// `header` is the file's first 12 bytes (all of a shorter file); the source is read only for a
// ZIP. The error is the sentence the teacher is shown.
std::expected<UploadKind, std::string> detect_upload_kind(std::string_view name,
                                                          std::span<const std::uint8_t> header,
                                                          const ReadAt& source, std::uint64_t size);

}  // namespace materials
