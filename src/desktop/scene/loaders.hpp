#pragma once
// The background bodies of the board's picture and PDF work: decoding a picture file, opening a
// PDF and rendering one of its pages. They never touch a board; their results are applied on
// the UI thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/scene/object.hpp"
#include "desktop/pdf/pdf.hpp"

namespace scene {

inline constexpr std::uint64_t kPictureFileBytes = 33'554'432;  // 32 MiB
inline constexpr std::uint32_t kPictureSide = 2048;
inline constexpr std::uint64_t kPdfFileBytes = 128'000'000;  // 128 MB
inline constexpr std::uint32_t kPageSide = 2048;
inline constexpr char kBuiltinPdfKey[] = "builtin:pdf";
inline constexpr char kBuiltinPdfLabel[] = "课堂测试.pdf";

struct DecodedPicture {
  std::string label;
  std::vector<std::uint8_t> pixels;  // premultiplied BGRA
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
using PictureResult = std::expected<DecodedPicture, std::string>;

struct OpenedPdf {
  pdf::PdfSource source;
  std::string label;
  std::vector<Vec2> page_sizes;  // points
};
using PdfOpenResult = std::expected<OpenedPdf, std::string>;

struct RenderedPage {
  std::vector<std::uint8_t> pixels;  // premultiplied BGRA
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
using PageRenderResult = std::expected<RenderedPage, std::string>;

struct BuiltinPdf {};
using PdfInsertSource = std::variant<std::filesystem::path, BuiltinPdf>;

// The stored size of a decoded picture: it fits kPictureSide × kPictureSide keeping the aspect
// and is never enlarged.
struct PixelExtent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelExtent&, const PixelExtent&) = default;
};
PixelExtent picture_extent(std::uint32_t width, std::uint32_t height);

// RGBA bytes to premultiplied BGRA in place (channel × alpha ÷ 255, integer division).
void premultiply_rgba_to_bgra(std::vector<std::uint8_t>& pixels);

// The file's name as text, invalid UTF-8 replaced.
std::string file_label(const std::filesystem::path& path);

PictureResult decode_picture(const std::filesystem::path& path);
PdfOpenResult open_pdf(const PdfInsertSource& source);
PageRenderResult render_page(const pdf::PdfSource& source, const std::vector<Vec2>& page_sizes,
                             std::uint64_t page);

// The built-in test PDF (four pages) the board can always show.
std::vector<std::uint8_t> builtin_pdf_bytes();

}  // namespace scene
